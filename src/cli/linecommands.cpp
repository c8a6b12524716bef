// shelvio-cli run and check: the games lines' files.

#include "catalogue/catalogue.h"
#include "catalogue/databasefile.h"
#include "catalogue/flags.h"
#include "cli/commands.h"
#include "launch/applicationassociations.h"
#include "launch/executing.h"
#include "launch/linefile.h"
#include "launch/running.h"
#include "launch/tempfolder.h"

#include <cstdio>

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s\nTry 'shelvio-cli --help'.\n", message.c_str());
    return 2;
}

int Fail(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

}  // namespace

int CommandRun(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return Usage("run needs FILE.ldb LINE-ID");
    const std::string& file = args[0];
    TCatalogue catalogue;
    std::string error;
    if (!LoadDatabaseFile(file, catalogue, error))
        return Fail(file, error);
    TDatabaseGrid& games = catalogue.DetectionTable();
    const int row = games.FindRecordByKey(args[1]);
    if (row == 0)
        return Fail(file, "no games line with the ID " + args[1]);
    if (!TTempFolder::Program().Create())
        return Fail(file, TTempFolder::Program().ErrorText());

    TApplicationAssociations associations;
    associations.LoadAssociations();
    TCommand started;
    const int code = RunLine(games, row, associations, &started);
    if (code == kNoLocation)
        return Fail(file, "line " + args[1] + " names no file");
    if (code == kUnusable)
        return Fail(file, "line " + args[1] + ": " + LocateLineFile(games, row).fullPath + " does not exist");
    if (started.program.empty())
        return 1;  // the reason was shown already
    const std::string line = CommandText(started) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}

int CommandCheck(const std::vector<std::string>& args) {
    std::string file;
    bool save = false;
    for (const std::string& arg : args) {
        if (arg == "--save")
            save = true;
        else if (arg.rfind("--", 0) == 0)
            return Usage("unknown option " + arg);
        else if (file.empty())
            file = arg;
        else
            return Usage("unexpected argument " + arg);
    }
    if (file.empty())
        return Usage("missing catalogue file");
    TCatalogue catalogue;
    std::string error;
    if (!LoadDatabaseFile(file, catalogue, error))
        return Fail(file, error);

    TDatabaseGrid& games = catalogue.DetectionTable();
    const int idCol = games.ColumnIndex("ID");
    int present = 0, missing = 0, withoutFile = 0;
    std::string report;
    for (int row = 1; row <= games.RecordCount(); ++row) {
        if (games.IsRecordEmpty(row, true))
            continue;
        const int code = LoadLine(false, games, row, kLoadCheckOnly);
        if (code == kFilePresent) {
            ++present;
        } else if (code == kUnusable) {
            ++missing;
            const TLineFile where = LocateLineFile(games, row);
            report += std::string(games.Cell(idCol, row)) + "\t" + where.fullPath +
                      (where.member.empty() ? std::string() : "|" + where.member) + "\tmissing\n";
        } else {
            ++withoutFile;
        }
        if (save)
            SetLocationFlags(games, row, code);
    }
    report += std::to_string(present) + " present, " + std::to_string(missing) + " missing, " +
              std::to_string(withoutFile) + " without a file\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    if (save && !SaveDatabaseFile(file, catalogue, error))
        return Fail(file, error);
    return 0;
}
