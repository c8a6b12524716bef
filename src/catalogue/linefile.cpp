/*
 * Turns a row of the games table into a path, an optional archive member and a location code. Both
 * LocateLineFile overloads go through FolderListings::locate, which builds the path and can look
 * on disk. FolderListings::check uses the same path building without the disk look, then answers
 * from folder listings it keeps between calls, and turns to LoadLine only for archive members.
 */
#include "catalogue/linefile.h"

#include "catalogue/flags.h"
#include "engine/databasegrid.h"

#include "catalogue/running.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat follows links, so a link to a regular file counts, while a folder or a broken link doesn't.
bool isExistingFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

LineFile LocateLineFile(TDatabaseGrid& games, int row) {
    return LocateLineFile(games, row, true);
}

// The values are in the order of the struct's fields; all are int, so a swap would still compile.
FolderListings::Columns FolderListings::columnsOf(TDatabaseGrid& games) {
    return {games.ColumnIndex("Directory"), games.ColumnIndex("File name"),
            games.ColumnIndex("Archive")};
}

LineFile LocateLineFile(TDatabaseGrid& games, int row, bool lookOnDisk) {
    return FolderListings::locate(games, row, lookOnDisk, FolderListings::columnsOf(games));
}

// With folder "/games", archive cell "games.zip\inner" and file name "a.tap", fullPath is
// "/games/games.zip" and member "inner\a.tap". An empty folder or file name leaves the code at its
// initial 0, but a cell such as "\inner", with no archive name, gives kUnusable.
LineFile FolderListings::locate(TDatabaseGrid& games, int row, bool lookOnDisk,
                                const Columns& columns) {
    LineFile file;
    // The folder: the "Directory" cell as the games table shows it (the path of
    // the directories line it names).
    const std::string_view folder =
        columns.directory >= 0 ? games.displayText(columns.directory, row) : std::string_view();
    if (folder.empty())
        return file;
    const auto inFolder = [&](std::string_view name) {
        std::string path;
        path.reserve(folder.size() + 1 + name.size());
        path.append(folder);
        if (folder.back() != '/')
            path += '/';
        path.append(name);
        return path;
    };

    const std::string_view fileName = games.cell(columns.fileName, row);
    file.archiveCell = games.cell(columns.archive, row);
    if (file.archiveCell.empty()) {
        if (fileName.empty())
            return file;
        file.fullPath = inFolder(fileName);
    } else {
        const auto slash = file.archiveCell.find('\\');
        const std::string_view archiveName = std::string_view(file.archiveCell).substr(0, slash);
        const std::string_view inner = slash == std::string::npos
                                           ? std::string_view()
                                           : std::string_view(file.archiveCell).substr(slash + 1);
        if (archiveName.empty()) {
            file.code = kUnusable;
            return file;
        }
        if (fileName.empty())
            return file;
        file.fullPath = inFolder(archiveName);
        file.member = inner.empty() ? std::string(fileName)
                                    : std::string(inner) + '\\' + std::string(fileName);
    }
    // For a member, only the archive file is looked for here, not the member inside it.
    file.code = !lookOnDisk || isExistingFile(file.fullPath) ? kFilePresent : kUnusable;
    return file;
}

// Only builds the path, without a look on disk: "pics/a.scr" in folder "/games" gives
// "/games/pics/a.scr".
std::string lineCompanionFile(TDatabaseGrid& games, int row, const char* column) {
    const int col = games.ColumnIndex(column);
    if (col < 0)
        return {};
    std::string value(games.cell(col, row));
    if (value.empty() || value.front() == '/')
        return value;
    const int directoryCol = games.ColumnIndex("Directory");
    std::string folder(directoryCol >= 0 ? games.displayText(directoryCol, row)
                                         : std::string_view());
    if (folder.empty())
        return value;
    if (folder.back() != '/')
        folder += '/';
    return folder + value;
}

const FolderListings::Names& FolderListings::files(std::string_view folder) {
    const auto known = m_folders.find(folder);
    if (known != m_folders.end())
        return known->second;
    // Entered before the folder is opened, so one that can't be read stays known as empty and
    // isn't tried again. The reference stays valid as more folders are added to the map.
    Names& names = m_folders[std::string(folder)];
    DIR* listing = ::opendir(std::string(folder).c_str());
    if (listing == nullptr)
        return names;
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        bool regular = entry->d_type == DT_REG;
        // The entry type saves a stat for plain files; links and file systems that report no type
        // still need one.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.emplace(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

int FolderListings::check(TDatabaseGrid& games, int row) {
    if (m_games != &games) {
        m_games = &games;
        m_columns = columnsOf(games);
    }
    // Without the disk look, kFilePresent means only that a path could be built. Such a path has
    // at least one slash, so the rfind below finds it.
    LineFile file = locate(games, row, false, m_columns);
    if (file.code != kFilePresent)
        return file.code;
    const std::string_view path = file.fullPath;
    const std::size_t slash = path.rfind('/');
    const std::string_view name = path.substr(slash + 1);
    if (path.find("/./") != std::string_view::npos || path.find("/../") != std::string_view::npos ||
        name == "." || name == "..") {
        // A path with steps is left to the system.
        file.code = isExistingFile(file.fullPath) ? kFilePresent : kUnusable;
    } else {
        // For "/a.tap" the slash is at 0 and the folder must be "/", not an empty string.
        const std::string_view folder = slash == 0 ? std::string_view("/") : path.substr(0, slash);
        const Names& names = files(folder);
        file.code = names.find(name) != names.end() ? kFilePresent : kUnusable;
    }
    if (file.code != kFilePresent || file.member.empty())
        return file.code;
    // Reached only when the archive itself is present and a member is named.
    return LoadLine(false, games, row, kLoadCheckOnly);
}
