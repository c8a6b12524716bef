#include "catalogue/linefile.h"

#include "catalogue/flags.h"
#include "engine/databasegrid.h"

#include <sys/stat.h>

namespace {

bool isExistingFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

LineFile LocateLineFile(TDatabaseGrid& games, int row) {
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
    file.code = isExistingFile(file.fullPath) ? kFilePresent : kUnusable;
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
