// shelvio-cli run and check: the games lines' files.

#include "archives/tempfolder.h"
#include "catalogue/catalogue.h"
#include "catalogue/cataloguedocument.h"
#include "catalogue/cataloguelock.h"
#include "catalogue/databasefile.h"
#include "catalogue/flags.h"
#include "catalogue/linefile.h"
#include "catalogue/running.h"
#include "cli/commands.h"
#include "launch/applicationassociations.h"
#include "launch/executing.h"

#include <cstdio>

namespace cli {

// Starts the file of one games line, or checks the files of all of them. Both commands load the
// catalogue with loadCatalogue and work on the games table, whose rows count from 1. runCommand
// writes nothing back, while checkCommand stores what it found only with --save, and then holds a
// lock from before the load until it returns.
int runCommand(CommandLine& line) {
    const std::vector<std::string> args = line.operands();
    if (args.size() != 2)
        return usageError("run needs FILE.ldb LINE-ID");
    const std::string& file = args[0];
    Catalogue catalogue;
    int status = kOk;
    if (!loadCatalogue(file, catalogue, status))
        return status;
    TDatabaseGrid& games = catalogue.DetectionTable();
    // Row 0 means that no line has this ID.
    const int row = games.findRecordByKey(args[1]);
    if (row == 0)
        return fileError(file, "no games line with the ID " + args[1]);
    if (!TempFolder::program().Create())
        return fileError(file, TempFolder::program().errorText());

    ApplicationAssociations associations;
    associations.LoadAssociations();
    ProcessCommand started;
    // Two codes get a message here. Any other failure shows as an empty program in started, which
    // is why that test comes after them.
    const int code = RunLine(games, row, associations, &started);
    if (code == kNoLocation)
        return fileError(file, "line " + args[1] + " names no file");
    if (code == kUnusable)
        return fileError(file, "line " + args[1] + ": " + LocateLineFile(games, row).fullPath +
                                   " does not exist");
    if (started.program.empty())
        return kFailed; // the reason was shown already
    const std::string commandLine = commandText(started) + "\n";
    writeOut(commandLine);
    return kOk;
}

int checkCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (operands.empty())
        return usageError("missing catalogue file");
    if (operands.size() > 1)
        return usageError("unexpected argument " + operands[1]);
    const std::string& file = operands.front();
    const bool save = line.isSet(kSaveOption);
    // Saving, the command takes its turn with the others that change the file.
    CatalogueLock lock;
    FileIdentity read;
    // The lock and the file's identity are both taken before the load. An identity read afterwards
    // could already belong to a newer file than the one in memory, and the test before saving
    // would then miss the change.
    if (save) {
        if (const std::string reason = notRegularFileReason(file); !reason.empty())
            return fileError(file, reason);
        std::string error;
        if (!lock.acquire(file, -1, error))
            return fileError(file, error);
        read = FileIdentity::of(file);
    }
    Catalogue catalogue;
    int status = kOk;
    if (!loadCatalogue(file, catalogue, status))
        return status;

    TDatabaseGrid& games = catalogue.DetectionTable();
    const int idCol = games.ColumnIndex("ID");
    int present = 0, missing = 0, withoutFile = 0;
    std::string report;
    // Empty records are in none of the three counts.
    for (int row = 1; row <= games.RecordCount(); ++row) {
        if (games.IsRecordEmpty(row, true))
            continue;
        const int code = LoadLine(false, games, row, kLoadCheckOnly);
        // A missing file also gets a report line with ID, path and "missing" between tabs; a file
        // inside an archive is shown as "/games/a.zip|b.tap". Every code other than these two
        // counts as a line without a file.
        if (code == kFilePresent) {
            ++present;
        } else if (code == kUnusable) {
            ++missing;
            const LineFile where = LocateLineFile(games, row);
            report += std::string(games.cell(idCol, row)) + "\t" + where.fullPath +
                      (where.member.empty() ? std::string() : "|" + where.member) + "\tmissing\n";
        } else {
            ++withoutFile;
        }
        if (save)
            SetLocationFlags(games, row, code);
    }
    report += std::to_string(present) + " present, " + std::to_string(missing) + " missing, " +
              std::to_string(withoutFile) + " without a file\n";
    // Written before the save, so the findings are shown even when saving is refused or fails.
    writeOut(report);
    std::string error;
    // The lock only holds back programs that take it. If something else replaced the file since
    // the load, saving would overwrite that work, so the command stops here.
    if (save && FileIdentity::of(file) != read)
        return fileError(file, kChangedOnDisk);
    if (save && !saveDatabaseFile(file, catalogue, error))
        return fileError(file, error);
    // Missing files do not change the exit status; scripts have to read the report.
    return kOk;
}

} // namespace cli
