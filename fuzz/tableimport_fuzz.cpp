// The SpecBase and Warajevo imports over any bytes, above the dBase reader:
// the first byte chooses the importer (even SpecBase, odd Warajevo); then the
// table, its memo file and (Warajevo) "addition.dbf", each but the last
// preceded by its length. The tables' own columns are ticked as the wizard
// ticks them, the rows imported into a new catalogue, which is then saved,
// loaded again and compared.
#include "fuzztarget.h"

#include "catalogue/cataloguedocument.h"
#include "importers/databaseimport.h"

SHELVIO_FUZZ_TARGET(fuzzTableImport) {
    if (size < 1)
        return 0;
    const bool warajevo = (data[0] & 1) != 0;
    const std::vector<std::string_view> parts = splitFuzzInput(data + 1, size - 1, 3);
    const std::string folder = fuzzFolder();
    const std::string table = folder + (warajevo ? "/software.dbf" : "/specbase.dbf");
    writeFuzzFile(table, parts[0]);
    writeFuzzFile(folder + (warajevo ? "/software.dbt" : "/specbase.dbt"), parts[1]);
    if (warajevo)
        writeFuzzFile(folder + "/addition.dbf", parts[2]);

    ImportRequest request;
    request.source = warajevo ? ImportSource::Warajevo : ImportSource::SpecBase;
    request.files = {{table, true}};
    std::string error;
    if (!DefinitionsFromTable(table, warajevo ? warajevoPredefinitions() : specBasePredefinitions(),
                              request.definitions, error))
        return 0;
    CatalogueDocument document;
    request.ticked = initialTicks(request.source, request.definitions, document.DetectionTable());
    request.importNonExisting = true;
    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    SilentProgress progress;
    SilentUser user;
    runDatabaseImport(document, request, progress, user);
    checkSavedAndReloaded(document.DetectionTable(), document.DirectoriesTable());
    return 0;
}
