// The tab import over any bytes: the file imported into a new catalogue with
// the proposed mapping accepted, then saved, loaded again and compared.
#include "fuzztarget.h"

#include "catalogue/cataloguedocument.h"
#include "importers/textimport.h"

SHELVIO_FUZZ_TARGET(fuzzTextImport) {
    const std::string file = fuzzFolder() + "/import.txt";
    writeFuzzFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    CatalogueDocument document;
    SilentProgress progress;
    SilentUser user;
    const MappingDialog accept = [](std::vector<ColumnMapping>&, const std::vector<std::string>&) {
        return true;
    };
    ImportTextFile(document, file, std::string(), accept, user, progress);
    checkSavedAndReloaded(document.DetectionTable(), document.DirectoriesTable());
    return 0;
}
