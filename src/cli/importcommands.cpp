// shelvio-cli scan and import-tab: filling a catalogue from folders of Spectrum
// files or from a tab-separated text file without a window. Both merge their
// rows as the window's imports do, save the catalogue (the old file becomes the
// ".bak") and print what the merge did.

#include "catalogue/cataloguedocument.h"
#include "cli/commands.h"
#include "cli/textprogress.h"
#include "importers/folderscan.h"
#include "importers/importmerge.h"

#include <cstdio>

namespace cli {
namespace {

const QCommandLineOption kNoArchivesOption("no-archives", "do not look into compressed files");

int OpenCatalogue(TCatalogueDocument& document, const std::string& file) {
    if (const std::string reason = notRegularFileReason(file); !reason.empty())
        return fileError(file, reason);
    std::string error;
    if (!document.Open(file, error))
        return fileError(file, error);
    return kOk;
}

int SaveAndSummarise(TCatalogueDocument& document, const TMergeResult& result) {
    std::string error;
    if (!document.Save(error))
        return fileError(document.FileName(), error);
    writeOut(MergeSummary(result) + "\n");
    if (const std::string failed = outputFailure(); !failed.empty())
        return failure("standard output: " + failed);
    return kOk;
}

}  // namespace

int scanCommand(CommandLine& line) {
    line.addOption(kNoArchivesOption);
    if (!line.parse())
        return line.parseError();
    const std::vector<std::string> operands = line.operands();
    if (operands.empty())
        return usageError("missing catalogue file");
    if (operands.size() < 2)
        return usageError("missing folder to scan");
    TCatalogueDocument document;
    if (const int code = OpenCatalogue(document, operands.front()); code != kOk)
        return code;
    TTextProgress progress;
    const TFolderScan scan = ScanFiles(std::vector<std::string>(operands.begin() + 1, operands.end()),
                                       !line.isSet(kNoArchivesOption), progress);
    const TMergeResult result = MergeScan(document, scan, progress);
    for (const std::string& problem : scan.problems)
        std::fprintf(stderr, "shelvio-cli: not read: %s\n", problem.c_str());
    return SaveAndSummarise(document, result);
}

}  // namespace cli
