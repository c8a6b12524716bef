#include "catalogue/linefile.h"

#include "catalogue/flags.h"
#include "engine/databasegrid.h"

#include "catalogue/running.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isExistingFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

LineFile LocateLineFile(TDatabaseGrid& games, int row) {
    return LocateLineFile(games, row, true);
}

LineFile LocateLineFile(TDatabaseGrid& games, int row, bool lookOnDisk) {
    LineFile file;
    // The folder: the "Directory" cell as the games table shows it (the path of
    // the directories line it names).
    const int directoryCol = games.ColumnIndex("Directory");
    std::string folder(directoryCol >= 0 ? games.displayText(directoryCol, row)
                                         : std::string_view());
    if (folder.empty())
        return file;
    if (folder.back() != '/')
        folder += '/';

    const std::string fileName(games.cell(games.ColumnIndex("File name"), row));
    file.archiveCell = games.cell(games.ColumnIndex("Archive"), row);
    if (file.archiveCell.empty()) {
        if (fileName.empty())
            return file;
        file.fullPath = folder + fileName;
    } else {
        const auto slash = file.archiveCell.find('\\');
        const std::string archiveName = file.archiveCell.substr(0, slash);
        const std::string inner =
            slash == std::string::npos ? std::string() : file.archiveCell.substr(slash + 1);
        if (archiveName.empty()) {
            file.code = kUnusable;
            return file;
        }
        if (fileName.empty())
            return file;
        file.fullPath = folder + archiveName;
        file.member = inner.empty() ? fileName : inner + '\\' + fileName;
    }
    file.code = !lookOnDisk || isExistingFile(file.fullPath) ? kFilePresent : kUnusable;
    return file;
}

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

const std::unordered_set<std::string>& FolderListings::files(const std::string& folder) {
    const auto known = m_folders.find(folder);
    if (known != m_folders.end())
        return known->second;
    std::unordered_set<std::string>& names = m_folders[folder];
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        bool regular = entry->d_type == DT_REG;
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
    LineFile file = LocateLineFile(games, row, false);
    if (file.code != kFilePresent)
        return file.code;
    const std::size_t slash = file.fullPath.rfind('/');
    const std::string name = file.fullPath.substr(slash + 1);
    if (file.fullPath.find("/./") != std::string::npos ||
        file.fullPath.find("/../") != std::string::npos || name == "." || name == "..") {
        // A path with steps is left to the system.
        file.code = isExistingFile(file.fullPath) ? kFilePresent : kUnusable;
    } else {
        const std::string folder = slash == 0 ? std::string("/") : file.fullPath.substr(0, slash);
        file.code = files(folder).count(name) > 0 ? kFilePresent : kUnusable;
    }
    if (file.code != kFilePresent || file.member.empty())
        return file.code;
    return LoadLine(false, games, row, kLoadCheckOnly);
}
