# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` (run in the build folder) makes shelvio_VERSION_ARCH.deb: the
# installed tree under /usr, with the library dependencies worked out by
# dpkg-shlibdeps. The MIME, desktop and icon caches are refreshed by the
# triggers of shared-mime-info, desktop-file-utils and the icon theme packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shelvio)
set(CPACK_PACKAGE_VENDOR Quendra)
# The copyright file goes to /usr/share/doc/shelvio (cmake/Install.cmake).
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue manager for ZX Spectrum software")
set(CPACK_PACKAGE_DESCRIPTION
  "Shelvio keeps a catalogue of the ZX Spectrum games found on your disks, with\n\
the folders they lie in. It searches, marks and edits the catalogue, imports\n\
other catalogues, shows each game's screen and inlay card, and runs or loads\n\
the selected game with its emulator, also from inside a compressed file.\n\
The package holds the desktop program shelvio and the command-line tool\n\
shelvio-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Shelvio developers <shelvio@quendra.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time rather than linked: the window system plugin, the picture
# formats and the MIME database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info")
if(SHELVIO_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, fuse-emulator-gtk | fuse-emulator-sdl")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
