// Opening and saving a catalogue document, for the commands that change a
// catalogue. Apart from the rest of the scaffold because a document brings the
// launch and association code with it, which the read-only commands do without.

#include "catalogue/cataloguedocument.h"
#include "cli/cli.h"
#include "importers/importmerge.h"

namespace cli {

int openDocument(CatalogueDocument& document, const std::string& file) {
    std::string error = notRegularFileReason(file);
    // Changing commands take turns: the lock is held from reading to saving.
    if (error.empty() && document.openForChange(file, error))
        return kOk;
    return fileError(file, error);
}

int saveDocument(CatalogueDocument& document) {
    std::string error;
    if (document.save(error))
        return kOk;
    return fileError(document.fileName(), error);
}

int saveAndSummarise(CatalogueDocument& document, const MergeResult& result) {
    if (const int code = saveDocument(document); code != kOk)
        return code;
    writeOut(mergeSummary(result) + "\n");
    if (const std::string failed = outputFailure(); !failed.empty())
        return failure("standard output: " + failed);
    return kOk;
}

} // namespace cli
