// The S.G.D. import over any bytes: an "sgd.ini" and one data file (first part
// the ini, the rest the .DAT lines), imported into a new catalogue with every
// column ticked and missing games taken, then saved, loaded again and compared.
#include "fuzztarget.h"

#include "catalogue/cataloguedocument.h"
#include "importers/databaseimport.h"

SHELVIO_FUZZ_TARGET(fuzzSgdImport) {
    const std::vector<std::string_view> parts = splitFuzzInput(data, size, 2);
    const std::string ini = fuzzFolder() + "/SGD.INI";
    const std::string dat = fuzzFolder() + "/GAMES.DAT";
    writeFuzzFile(ini, parts[0]);
    writeFuzzFile(dat, parts[1]);
    ImportRequest request;
    request.source = ImportSource::Sgd;
    request.files = {{dat, true}};
    request.definitions = sgdDefinitions();
    request.ticked.assign(request.definitions.size(), true);
    request.importNonExisting = true;
    request.settingsFile = ini;
    CatalogueDocument document;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    SilentProgress progress;
    SilentUser user;
    ImportSgd(document, request, progress, user);
    checkSavedAndReloaded(document.DetectionTable(), document.DirectoriesTable());
    return 0;
}
