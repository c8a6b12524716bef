#!/usr/bin/env bash
# Installs what Shelvio needs to build, run and test, from Debian's packages.
# Does nothing (and needs no network) when everything is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev
  libarchive-dev liblzma-dev libglib2.0-dev zlib1g-dev libspectrum-dev
  libgtest-dev googletest libbenchmark-dev
  sqlite3 libsqlite3-dev bsdextrautils
  zip unzip p7zip-full gcab arj gzip bzip2
  shared-mime-info
  clang libclang-rt-dev
  desktop-file-utils help2man dpkg-dev file
  clang-format clang-tidy valgrind
  fuse-emulator-gtk opense-basic fuse-emulator-utils
  python3-dbf
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
