// The folder scan's handling of names over any bytes: the input names one
// file (a "/" or NUL becomes "_"), made in a folder of its own and scanned;
// the rows are merged into a new catalogue, which is then saved, loaded again
// and compared. The name's parts (game name, year, publisher) are taken too.
#include "fuzztarget.h"

#include "catalogue/cataloguedocument.h"
#include "importers/folderscan.h"

#include <sys/stat.h>
#include <unistd.h>

SHELVIO_FUZZ_TARGET(fuzzScanNames) {
    std::string name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 250));
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    std::string gameName, year, publisher;
    nameParts(name, gameName, year, publisher);
    if (gameName.size() > name.size() || year.size() > 4)
        __builtin_trap();
    isSpectrumProgram(name);
    if (name.empty() || name == "." || name == "..")
        return 0;
    const std::string folder = fuzzFolder() + "/scan";
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + name;
    writeFuzzFile(path, "ZX\n");
    SilentProgress progress;
    const FolderScanResult scan = scanFiles({folder}, false, progress);
    ::unlink(path.c_str());
    for (const std::string& row : scan.rows)
        if (std::count(row.begin(), row.end(), '\t') != 9)
            __builtin_trap(); // ten fields, whatever the name holds
    CatalogueDocument document;
    mergeScan(document, scan, progress);
    checkSavedAndReloaded(document.DetectionTable(), document.DirectoriesTable());
    return 0;
}
