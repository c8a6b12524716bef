// shelvio-cli import-sgd, import-specbase and import-warajevo: the database
// import wizard without a window. Every S.G.D. column and the SpecBase and
// Warajevo columns the wizard ticks at first are taken (or those --columns
// names, with file name and folder always), the missing
// catalogue columns are made as the wizard makes them, the catalogue's DOS
// drives are guessed from the source folder (or given with --drive), and the
// rows are merged and saved. Messages go to standard error; a question is
// answered No unless --yes is given.

#include "catalogue/cataloguedocument.h"
#include "cli/commands.h"
#include "cli/textprogress.h"
#include "engine/asciitext.h"
#include "engine/fieldlist.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/databaseimport.h"

#include <QFileInfo>

#include <cstdio>

namespace cli {
namespace {

// Messages on standard error; the question answered as --yes says.
class CliPrompts final : public UserInterface {
public:
    explicit CliPrompts(bool yes) : m_yes(yes) {}
    Answer ask(const std::string& question, bool withCancel) override {
        (void)withCancel;
        std::fprintf(stderr, "shelvio-cli: %s %s\n", question.c_str(),
                     m_yes ? "Yes (--yes)" : "No (give --yes to answer Yes)");
        return m_yes ? Answer::Yes : Answer::No;
    }
    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "shelvio-cli: %s\n", text.c_str());
    }

private:
    bool m_yes;
};

// A name of --columns names a definition by its source name, its label or its
// kind's name (letter case ignored).
bool namesDefinition(const Tcolumndefinition& definition, const std::string& name) {
    return (!definition.SourceName.empty() && sameTextAscii(definition.SourceName, name)) ||
           sameTextAscii(definitionLabel(definition), name) ||
           sameTextAscii(importKindName(definition.Kind), name);
}

int importDatabase(CommandLine& line, ImportSource source) {
    const std::vector<std::string> operands = line.operands();
    if (const std::string error = catalogueAndSourceError(operands, "source folder");
        !error.empty())
        return usageError(error);
    DriveMap given;
    for (const std::string& drive : line.values(kDriveOption))
        if (!given.setFromText(drive))
            return usageError("--drive needs LETTER=FOLDER, not " + drive);

    CatalogueDocument document;
    if (const int code = openDocument(document, operands[0]); code != kOk)
        return code;
    // The folders written into the catalogue are absolute.
    const std::string folder = pathBytes(QFileInfo(pathString(operands[1])).absoluteFilePath());
    const DatabaseSource& entry = *databaseSource(source);
    const SourceFolder found = examineSourceFolder(source, folder);
    if (!found.isSourceFolder)
        return fileError(folder, entry.missingCatalogue);

    ImportRequest request;
    request.source = source;
    request.settingsFile = found.settingsFile;
    request.importNonExisting = line.isSet(kNonExistingOption);
    for (const FoundFile& file : found.mainFiles)
        request.files.push_back({file.path, true});
    const std::string& mainFile = request.files.front().path;
    if (entry.fixedDefinitions) {
        request.definitions = entry.definitions();
    } else {
        std::string error;
        if (!DefinitionsFromTable(mainFile, entry.definitions(), request.definitions, error))
            return fileError(mainFile, error);
    }
    // S.G.D.'s fixed columns each have their own kind: all are taken. A
    // dBase source's fields of no known kind would all feed "Unknown data"
    // (where only the last survives): the ticks the wizard starts with are
    // taken instead, the definitions whose kind the games table has a column
    // for, the source's default and its forced ones.
    request.ticked.assign(request.definitions.size(), true);
    if (source != ImportSource::Sgd) {
        request.ticked = initialTicks(source, request.definitions, document.DetectionTable());
        for (std::size_t i = 0; i < request.definitions.size(); ++i)
            if (isForcedKind(source, request.definitions[i].Kind))
                request.ticked[i] = true;
    }
    if (line.isSet(kColumnsOption)) {
        const std::vector<std::string> names = splitFields(line.value(kColumnsOption), '|');
        for (std::size_t i = 0; i < request.definitions.size(); ++i)
            request.ticked[i] = isForcedKind(source, request.definitions[i].Kind);
        for (const std::string& name : names) {
            const std::string wanted = trimBlanks(name);
            if (wanted.empty())
                continue;
            bool known = false;
            for (std::size_t i = 0; i < request.definitions.size(); ++i)
                if (namesDefinition(request.definitions[i], wanted)) {
                    request.ticked[i] = true;
                    known = true;
                }
            if (!known)
                return usageError("the source has no data column " + wanted);
        }
    }

    request.driveMap =
        DriveMap::guess(folder, entry.dosDirectories(mainFile, request.settingsFile), DriveMap());
    for (const auto& [letter, path] : given.entries())
        request.driveMap.set(letter, path);
    for (const auto& [letter, path] : request.driveMap.entries())
        std::fprintf(stderr, "shelvio-cli: drive %c: is %s\n", letter, path.c_str());

    CreateImportColumns(document.DetectionTable(), request.definitions, request.ticked);
    CliPrompts prompts(line.isSet(kYesOption));
    TextProgress progress;
    const DatabaseImportResult result = runDatabaseImport(document, request, progress, prompts);
    if (!result.refused.empty())
        return failure("nothing imported");
    if (result.merges == 0 && !result.stopped)
        return failure("nothing imported");
    if (const int code = saveAndSummarise(document, result.merge); code != kOk)
        return code;
    // What was read is saved; the values that could not be read were named.
    return result.unreadable > 0 ? kFailed : kOk;
}

} // namespace

int importSgdCommand(CommandLine& line) {
    return importDatabase(line, ImportSource::Sgd);
}

int importSpecBaseCommand(CommandLine& line) {
    return importDatabase(line, ImportSource::SpecBase);
}

int importWarajevoCommand(CommandLine& line) {
    return importDatabase(line, ImportSource::Warajevo);
}

} // namespace cli
