#pragma once
// Files and folders: the program's folder, sizes, path names resolved against the
// disk, the temporary folder, mounted file systems and paths shortened for display.
// Paths are bytes as the file system holds them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The directory of the running executable with a trailing "/".
extern std::string ProgramDirectory;

void ClearReadOnly(const std::string& fileName);
// False and size 0 when the file cannot be opened or its size cannot be read.
bool GetFileSize64(const std::string& fileName, std::int64_t& size, bool clearReadOnly);
// There are no short names here: the short form of an existing path is the path.
std::string ShortFileName(const std::string& fileName);
std::string ShortDirectoryName(const std::string& directory);
// Resolves each component case-insensitively against the disk; empty when any
// component cannot be found.
std::string LongDirectoryName(const std::string& directory);
std::string LongFileName(const std::string& fileName);
// The walk behind LongDirectoryName: each name of path (empty ones skipped, "."
// and ".." kept) becomes each of the names names(the folder walked so far,
// name) gives, the first first; at most maxPaths paths are followed. The result
// is every path so found that is a folder, in that order; none when the path
// names nothing. The importers' PathResolver walks so too, through its cached
// listings, following every folder a DOS name may stand for.
using FolderNameCandidates =
    std::function<std::vector<std::string>(const std::string& folder, const std::string& name)>;
std::vector<std::string> walkFolderPaths(std::string_view path, const FolderNameCandidates& names,
                                         std::size_t maxPaths);
std::string StripTrailingBackslashes(std::string_view path);
// A folder as the catalogue writes it, without trailing "/" ("/games/" and
// "/games" are one folder; the root stays "/").
std::string_view folderWithoutSlash(std::string_view folder);
// The path of name in folder, which may end in "/" or not; name alone when the
// folder is empty.
std::string pathInFolder(std::string_view folder, std::string_view name);
// The system temporary directory with a trailing "/".
std::string TempDirectory();
// Root folders of the mounted local and removable file systems, in mount order.
std::vector<std::string> availableDrives();

// Width of a text in pixels, measured by whoever draws it.
using TextWidth = std::function<int(std::string_view)>;
// Replaces leading directory names by "..." until the path fits width pixels; a
// trailing separator is set aside first and appended again.
std::string ShortenPathForDisplay(std::string_view path, const TextWidth& textWidth, int width);
// The same without the trailing-separator rule.
std::string MinimizeName(std::string_view path, const TextWidth& textWidth, int width);
