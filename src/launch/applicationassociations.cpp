/*
 * Keeps the table of which application opens which file extension and builds from it the program,
 * arguments and start directory for a file. Row 1 of the table is the standard row, used when no
 * later row has the file's extension. A second, read-only table links format IDs to extensions,
 * and the grid's callbacks keep both cells of a row in step while it is edited. Launching and
 * preview share one building method, which combines the row's placeholders with the application
 * the desktop knows for the file. Loading, saving and snapshots cover the rows and the list of
 * fallback emulators.
 */
#include "launch/applicationassociations.h"

#include "engine/saferegistry.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"
#include "launch/desktopapplications.h"
#include "launch/executing.h"

namespace {

// Names, types and widths are parallel lists: a column added to one of them needs a field at the
// same place in the other two.
const char* const kApplicationsColumns =
    "File format|Extension|Application|Parameters|Start directory";
const char* const kApplicationsTypes = "Text|Text|Text|Text|Text";
const char* const kApplicationsWidths = "124|59|152|149|104";
const char* const kFormatsColumns = "ID|File format|Extension";
const char* const kFormatsTypes = "Number|Text|Text";
const char* const kFormatsWidths = "64|231|104";

// The IDs of the first two records written by FillFormatsTable; rows refer to them in their "File
// format" cell.
const char* const kStandardFormat = "0";
const char* const kUserDefinedFormat = "1";

const char* const kStandardApplicationValue = "Standard application";
const char* const kStandardParametersValue = "Standard parameters";
const char* const kStandardStartDirectoryValue = "Standard start directory";
const char* const kSpecialExtensionsValue = "Special extensions";
const char* const kFallbackEmulatorsValue = "Fallback emulators";
// A special extension has three settings, each named by the extension and one of these suffixes,
// such as "TZX application".
const char* const kApplicationSuffix = " application";
const char* const kParametersSuffix = " parameters";
const char* const kStartDirectorySuffix = " start directory";

// The text after the last dot of the file name (not of a folder); empty when
// the name has no dot.
std::string extensionOf(const std::string& path) {
    // The slash is searched as well because a folder may contain a dot: "/games.old/manic" has no
    // extension, while "/games.old/manic.tap" gives "tap".
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) {
        return {};
    }
    return path.substr(dot + 1);
}

} // namespace

// The columns have to be set up before their indexes are looked up and before the first row is
// filled. The callbacks come last.
ApplicationAssociations::ApplicationAssociations()
    : m_fallbackEmulators(kDefaultFallbackEmulators) {
    m_formats.setDatabaseColumns(kFormatsColumns);
    m_formats.setColumnTypes(kFormatsTypes);
    m_formats.setPrimaryKeyColumn("ID");
    m_formats.setcolumnwidths(kFormatsWidths);
    FillFormatsTable();

    m_applications.setDatabaseColumns(kApplicationsColumns);
    m_applications.setColumnTypes(kApplicationsTypes);
    m_applications.setcolumnwidths(kApplicationsWidths);
    m_applications.setLookupColumns(kFileFormatColumn);
    m_applications.setButtonColumns("Application|Start directory");
    m_applications.setDeniedColumns(kFileFormatColumn);
    m_applications.setAllowCellDeletion(true);
    // The indexes are looked up once and used for the cell accesses below, so a later change to
    // the column list would have to renew them.
    m_fileFormatCol = m_applications.ColumnIndex(kFileFormatColumn);
    m_extensionCol = m_applications.ColumnIndex(kExtensionColumn);
    m_applicationCol = m_applications.ColumnIndex(kApplicationColumn);
    m_parametersCol = m_applications.ColumnIndex(kParametersColumn);
    m_startDirectoryCol = m_applications.ColumnIndex(kStartDirectoryColumn);

    // The standard row has usable values from the start, so a command can be built even when
    // LoadAssociations finds no settings.
    m_applications.setCell(m_fileFormatCol, 1, kStandardFormat);
    m_applications.setCell(m_applicationCol, 1, "[AppLongPath][AppLongFile]");
    m_applications.setCell(m_parametersCol, 1, "[DestShortPath][DestShortFile]");
    m_applications.setCell(m_startDirectoryCol, 1, "[AppLongDir]");

    // The callbacks hold a pointer to this object and hand out the address of its formats table,
    // so they are valid only while the object stays in its place.
    m_applications.OnLookUpColumnChange = [this](TDatabaseGrid&, const std::string& column, int,
                                                 int, TDatabaseGrid*& table,
                                                 std::string& resultColumn) {
        if (sameTextAscii(column, kFileFormatColumn)) {
            table = &m_formats;
            resultColumn = kFileFormatColumn;
        }
    };
    m_applications.OnCellValueChanged = [this](TDatabaseGrid&, int col, int row, const std::string&,
                                               const std::string&) { cellValueChanged(col, row); };
    m_applications.OnCellPositionChanged = [this](TDatabaseGrid&, const std::string&, int col,
                                                  int row) {
        // The denied columns are one setting for the whole grid, although the rules differ by row;
        // they are therefore set anew whenever the current cell moves.
        applyRowRules(row);
        if (OnCellSelected) {
            OnCellSelected(col, row);
        }
    };
}

void ApplicationAssociations::FillFormatsTable() {
    // The write protection is lifted just for the filling. At the end the change marks are cleared
    // before it is set again, so the filling does not count as an edit.
    m_formats.setReadOnlyDatabase(false);
    m_formats.setRecordCount(1);
    m_formats.ClearRecord(1);
    m_formats.AddRecord("0|standard (all files)|*.*");
    m_formats.AddRecord("1|user-defined|");
    int id = 2;
    for (int number = 1; number < kFormatCount; ++number) {
        const FormatEntry& entry = formatEntry(number);
        const std::string description = entry.description;
        // The description is cut before its first "("; one without a parenthesis is taken whole,
        // as substr accepts npos as a length.
        const std::string name = description.substr(0, description.find('('));
        // Each extension gets a record and an ID of its own: if the first format has two
        // extensions, they become 2 and 3. The IDs thus depend on the order of the format list,
        // which is why SaveAssociations stores extensions and LoadAssociations finds the IDs
        // again.
        for (const char* extension : entry.extensions) {
            if (extension == nullptr) {
                continue;
            }
            const std::string upper = upperCaseAscii(extension);
            m_formats.AddRecord(std::to_string(id++) + "|" + name + " (*." + upper + ")|" + upper,
                                0);
        }
    }
    m_formats.setHasChanged(false);
    m_formats.setModified(false);
    m_formats.setReadOnlyDatabase(true);
}

int ApplicationAssociations::FindAssociationRow(std::string_view extension) const {
    // The search starts below the standard row, whose number is the answer when nothing matches.
    // If two rows have the same extension, the upper one is used.
    for (int row = 2; row <= m_applications.RecordCount(); ++row) {
        if (sameTextAscii(m_applications.cell(m_extensionCol, row), extension)) {
            return row;
        }
    }
    return 1;
}

namespace {

// Whether an application cell stands for the associated application's whole
// path and nothing else ("[AppLongFilePath]", "[AppShortPath][AppShortFile]", ...).
bool isAssociatedApplicationPath(const std::string& cell) {
    // The whole trimmed cell has to match. Anything more, such as another program in front of the
    // placeholder, makes the row a command of its own, and build() then leaves the desktop's
    // command line out.
    const std::string text = trimBlanks(cell);
    static const char* const forms[] = {"[AppLongFilePath]", "[AppShortFilePath]",
                                        "[AppLongPath][AppLongFile]",
                                        "[AppShortPath][AppShortFile]"};
    for (const char* form : forms) {
        if (sameTextAscii(text, form)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ApplicationAssociations::build(std::string& destination, bool preview,
                                    std::string* application, std::string* parameters,
                                    std::string* startDirectory, ProcessCommand* command,
                                    std::string* origin) {
    // Shortcut files have no counterpart on this platform; a symbolic link is
    // deliberately not resolved: the application gets the path it was given.
    const std::string extension = extensionOf(destination);
    // All three cells come from the same row; an empty cell is not filled from the standard row.
    const int row = FindAssociationRow(extension);
    const std::string applicationCell(m_applications.cell(m_applicationCol, row));
    const std::string parametersCell(m_applications.cell(m_parametersCol, row));
    const std::string directoryCell(m_applications.cell(m_startDirectoryCol, row));

    // The desktop's application of the file; for a Spectrum program the desktop
    // knows nothing about, the first installed fallback emulator.
    DesktopApplication desktop;
    const bool associated = findRunningApplication(destination, m_fallbackEmulators, desktop);
    // Most Spectrum formats have no desktop association, so a row that names its
    // application outright does not need one.
    const bool needsAssociation =
        applicationCell.empty() || usesApplicationPlaceholder(applicationCell) ||
        usesApplicationPlaceholder(parametersCell) || usesApplicationPlaceholder(directoryCell);
    // A preview goes on without an application and fills its placeholders from an empty path.
    // Otherwise the call ends here, with the caller's output strings untouched.
    if (!associated && needsAssociation && !preview) {
        return false;
    }

    const auto values =
        placeholderValues(associated ? desktop.executable : std::string(), destination);
    // For these two extensions the row's parameters are left out. An empty application cell still
    // passes the file itself to the desktop's application below.
    const bool withoutParameters =
        sameTextAscii(extension, "com") || sameTextAscii(extension, "exe");
    ProcessCommand built;
    built.program = substitutePlaceholderValues(applicationCell, values);
    built.directory = substitutePlaceholderValues(directoryCell, values);
    std::string chosenBy;
    // The row's parameters as arguments: the template is split first and the
    // placeholders are filled in each argument.
    std::vector<std::string> rowArguments;
    // Because the splitting comes before the filling, a blank inside a path cannot break an
    // argument in two: a word that is one placeholder stays one argument, even for "/my
    // games/a.tap".
    if (!withoutParameters) {
        for (const std::string& word : splitParameters(parametersCell)) {
            std::string argument = substitutePlaceholderValues(word, values);
            // A word that becomes empty through its placeholders is dropped, while one already
            // empty in the template was meant as an empty argument and is kept.
            if (!argument.empty() || word.empty()) {
                rowArguments.push_back(std::move(argument));
            }
        }
    }
    std::string parameterText;
    // The desktop's command line is used in two cases: the row yields no program, or its cell
    // names just the associated application. A row with a program of its own goes to the other
    // branch, even if the desktop knows an application.
    if (associated && (built.program.empty() || isAssociatedApplicationPath(applicationCell))) {
        // The desktop entry's own command line with its arguments: an empty
        // application cell puts the file where the Exec line asks for it; the
        // associated application's path puts the row's parameters there (at
        // the end when the line has no file code).
        built.program = desktop.executable;
        chosenBy = desktop.fallback ? desktop.name + " (fallback emulator)" : desktop.name;
        // The test is on the cell, not on the filled-in program: a cell whose placeholders came
        // out empty still supplies the row's parameters.
        const std::vector<std::string> files =
            applicationCell.empty() ? std::vector<std::string>{destination} : rowArguments;
        built.arguments = expandExecArguments(desktop, files);
        // A command line such as "player --full" has no place for a file, so "/a/b.tap" goes
        // behind it: "--full /a/b.tap". With a file code the expansion has already placed it, and
        // adding it here would pass it twice.
        if (!hasFileFieldCode(desktop)) {
            built.arguments.insert(built.arguments.end(), files.begin(), files.end());
        }
        // A start directory given by the row takes precedence over that of the desktop entry.
        if (built.directory.empty()) {
            built.directory = desktop.workingDirectory;
        }
        parameterText = joinParameters(built.arguments);
    } else if (!withoutParameters) {
        // This text is for display and is filled in as a whole; the arguments that are run come
        // from the list split above.
        parameterText = substitutePlaceholderValues(parametersCell, values);
        built.arguments = std::move(rowArguments);
    }

    // A caller that wants to run the command needs a program. One that asks for the texts gets
    // true as soon as one of the three is not empty, which lets a preview show an incomplete row.
    const bool result = command != nullptr ? !built.program.empty()
                                           : !built.program.empty() || !parameterText.empty() ||
                                                 !built.directory.empty();
    // From here on the results are handed out, each output being optional. The command is moved
    // last, because the origin is still worked out from its program.
    if (application != nullptr) {
        *application = built.program;
    }
    if (parameters != nullptr) {
        *parameters = std::move(parameterText);
    }
    if (startDirectory != nullptr) {
        *startDirectory = built.directory;
    }
    if (origin != nullptr) {
        // A row that uses the associated application through placeholders was
        // chosen by it too.
        if (chosenBy.empty() && associated && !built.program.empty() &&
            built.program == desktop.executable) {
            chosenBy = desktop.fallback ? desktop.name + " (fallback emulator)" : desktop.name;
        }
        *origin = std::move(chosenBy);
    }
    if (command != nullptr) {
        *command = std::move(built);
    }
    return result;
}

bool ApplicationAssociations::BuildCommand(std::string& destination, std::string& application,
                                           bool preview, std::string& startDirectory,
                                           std::string& parameters) {
    // Without a command object, success means that at least one of the three texts is not empty.
    return build(destination, preview, &application, &parameters, &startDirectory, nullptr,
                 nullptr);
}

bool ApplicationAssociations::buildCommandLine(std::string& destination, bool preview,
                                               ProcessCommand& command, std::string* origin) {
    // With a command object, success means that there is a program to run.
    return build(destination, preview, nullptr, nullptr, nullptr, &command, origin);
}

// ---- Settings --------------------------------------------------------------------

bool ApplicationAssociations::LoadAssociations() {
    TSafeRegistry user(TSafeRegistry::Root::CurrentUser);
    // The user's settings replace the system-wide ones as a whole; the two are not merged. When
    // neither key can be opened, the table stays as it was and false is returned.
    if (user.openKeyReadOnly(kApplicationsKey)) {
        LoadAssociations(user);
        return true;
    }
    TSafeRegistry system(TSafeRegistry::Root::LocalMachine);
    if (system.openKeyReadOnly(kApplicationsKey)) {
        LoadAssociations(system);
        return true;
    }
    return false;
}

void ApplicationAssociations::LoadAssociations(TSafeRegistry& registry) {
    // Deleting from the end leaves the standard row in place, so its cells can be overwritten
    // below.
    while (m_applications.RecordCount() > 1) {
        m_applications.DeleteRecord(m_applications.RecordCount());
    }
    m_applications.setCell(
        m_applicationCol, 1,
        ReadStringDefault(registry, kStandardApplicationValue, kDefaultApplication));
    m_applications.setCell(
        m_parametersCol, 1,
        ReadStringDefault(registry, kStandardParametersValue, kDefaultParameters));
    m_applications.setCell(
        m_startDirectoryCol, 1,
        ReadStringDefault(registry, kStandardStartDirectoryValue, kDefaultStartDirectory));
    m_fallbackEmulators =
        ReadStringDefault(registry, kFallbackEmulatorsValue, kDefaultFallbackEmulators);
    const std::string extensions = ReadStringDefault(registry, kSpecialExtensionsValue, "");
    // The list names the rows to read: "TZX;DCK" gives two rows, the first from "TZX application",
    // "TZX parameters" and "TZX start directory". A missing value leaves its cell empty instead of
    // taking a default.
    for (const std::string& field : splitFields(extensions, ';')) {
        const std::string extension = upperCaseAscii(field);
        appendRow(formatIdOfExtension(extension), extension,
                  ReadStringDefault(registry, extension + kApplicationSuffix, ""),
                  ReadStringDefault(registry, extension + kParametersSuffix, ""),
                  ReadStringDefault(registry, extension + kStartDirectorySuffix, ""));
    }
}

bool ApplicationAssociations::SaveAssociations() {
    // Saving goes to the user's settings even if the system-wide ones were loaded; the next
    // LoadAssociations finds the user's key first.
    TSafeRegistry user(TSafeRegistry::Root::CurrentUser);
    return user.openKey(kApplicationsKey, true) && SaveAssociations(user);
}

bool ApplicationAssociations::SaveAssociations(TSafeRegistry& registry) {
    bool written = registry.writeString(kStandardApplicationValue,
                                        std::string(m_applications.cell(m_applicationCol, 1)));
    // The &= does not short-circuit, so the remaining values are still written after a failure,
    // and the result is true only if each write succeeded.
    written &= registry.writeString(kStandardParametersValue,
                                    std::string(m_applications.cell(m_parametersCol, 1)));
    written &= registry.writeString(kStandardStartDirectoryValue,
                                    std::string(m_applications.cell(m_startDirectoryCol, 1)));
    StringList extensions;
    for (int row = 2; row <= m_applications.RecordCount(); ++row) {
        extensions.emplace_back(m_applications.cell(m_extensionCol, row));
    }
    // The list decides what is loaded again. Values of an extension that has left it are not
    // deleted here, but LoadAssociations does not look at them.
    written &= registry.writeString(kSpecialExtensionsValue, JoinStringsChar(extensions, ';'));
    written &= registry.writeString(kFallbackEmulatorsValue, m_fallbackEmulators);
    for (int row = 2; row <= m_applications.RecordCount(); ++row) {
        const std::string extension(m_applications.cell(m_extensionCol, row));
        written &= registry.writeString(extension + kApplicationSuffix,
                                        std::string(m_applications.cell(m_applicationCol, row)));
        written &= registry.writeString(extension + kParametersSuffix,
                                        std::string(m_applications.cell(m_parametersCol, row)));
        written &= registry.writeString(extension + kStartDirectorySuffix,
                                        std::string(m_applications.cell(m_startDirectoryCol, row)));
    }
    return written;
}

ApplicationAssociations::Snapshot ApplicationAssociations::state() const {
    Snapshot state;
    state.fallbackEmulators = m_fallbackEmulators;
    for (int row = 1; row <= m_applications.RecordCount(); ++row) {
        // The order of these five cells is a contract with restoreState, which reads them by
        // position.
        state.rows.push_back({std::string(m_applications.cell(m_fileFormatCol, row)),
                              std::string(m_applications.cell(m_extensionCol, row)),
                              std::string(m_applications.cell(m_applicationCol, row)),
                              std::string(m_applications.cell(m_parametersCol, row)),
                              std::string(m_applications.cell(m_startDirectoryCol, row))});
    }
    return state;
}

void ApplicationAssociations::restoreState(const Snapshot& state) {
    m_fallbackEmulators = state.fallbackEmulators;
    while (m_applications.RecordCount() > 1) {
        m_applications.DeleteRecord(m_applications.RecordCount());
    }
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const auto& cells = state.rows[i];
        // The standard row was not deleted, so the first snapshot row is written over it and the
        // others are appended. A snapshot without rows leaves the standard row as it is.
        if (i == 0) {
            const int cols[] = {m_fileFormatCol, m_extensionCol, m_applicationCol, m_parametersCol,
                                m_startDirectoryCol};
            for (std::size_t c = 0; c < cells.size(); ++c) {
                m_applications.setCell(cols[c], 1, cells[c]);
            }
        } else {
            appendRow(cells[0], cells[1], cells[2], cells[3], cells[4]);
        }
    }
}

// ---- Editing ---------------------------------------------------------------------

std::string ApplicationAssociations::formatIdOfExtension(std::string_view extension) const {
    const int idCol = m_formats.ColumnIndex("ID");
    const int extensionCol = m_formats.ColumnIndex(kExtensionColumn);
    for (int row = 1; row <= m_formats.RecordCount(); ++row) {
        if (sameTextAscii(m_formats.cell(extensionCol, row), extension)) {
            // Record 1 is the standard format for "*.*", which belongs to the first row alone; an
            // extension typed that way is treated as user-defined.
            return row >= 2 ? std::string(m_formats.cell(idCol, row))
                            : std::string(kUserDefinedFormat);
        }
    }
    return kUserDefinedFormat;
}

std::string ApplicationAssociations::extensionOfFormat(std::string_view id) const {
    const int row = m_formats.findRecordByKey(id);
    // An unknown ID and the user-defined format both give an empty string, which cellValueChanged
    // takes as a sign to keep the extension.
    return row > 0 ? std::string(m_formats.cell(m_formats.ColumnIndex(kExtensionColumn), row))
                   : std::string();
}

bool ApplicationAssociations::canEditExtension(int row) const {
    // With a known format the extension follows from it, so it can be typed only in a user-defined
    // row, and never in the standard row.
    return row > 1 && m_applications.cell(m_fileFormatCol, row) == kUserDefinedFormat;
}

void ApplicationAssociations::applyRowRules(int row) {
    std::string denied;
    if (!canEditFileFormat(row)) {
        denied = kFileFormatColumn;
    }
    if (!canEditExtension(row)) {
        // With both columns locked the list reads "File format|Extension", with the second alone
        // "Extension". An empty list is set as well, to lift the locks of the row selected before.
        denied += denied.empty() ? "" : "|";
        denied += kExtensionColumn;
    }
    m_applications.setDeniedColumns(denied);
}

void ApplicationAssociations::cellValueChanged(int col, int row) {
    if (col == m_fileFormatCol) {
        // Choosing a known format fills in its extension. Choosing the user-defined one leaves the
        // old extension there to be edited.
        const std::string extension = extensionOfFormat(m_applications.cell(col, row));
        if (!extension.empty()) {
            m_applications.setCell(m_extensionCol, row, extension);
        }
    } else if (col == m_extensionCol) {
        // Typing "tzx" stores "TZX" and selects the format with that extension; an extension no
        // format has makes the row user-defined.
        const std::string extension = upperCaseAscii(m_applications.cell(col, row));
        if (extension != m_applications.cell(col, row)) {
            m_applications.setCell(col, row, extension);
        }
        // The standard row keeps its format whatever is entered.
        if (row > 1) {
            m_applications.setCell(m_fileFormatCol, row, formatIdOfExtension(extension));
        }
    }
    // Choosing another format can lock or unlock the extension, so the rules are renewed at once.
    // They describe the selected row, hence a change in another row leaves them alone.
    if (row == m_applications.Row()) {
        applyRowRules(row);
    }
    if (OnRowEdited) {
        OnRowEdited(row);
    }
}

int ApplicationAssociations::appendRow(const std::string& format, const std::string& extension,
                                       const std::string& application,
                                       const std::string& parameters,
                                       const std::string& startDirectory) {
    // Cells are set one by one: a "|" in a command must not split it.
    const int row = m_applications.NewRecord(0);
    m_applications.setCell(m_fileFormatCol, row, format);
    m_applications.setCell(m_extensionCol, row, extension);
    m_applications.setCell(m_applicationCol, row, application);
    m_applications.setCell(m_parametersCol, row, parameters);
    m_applications.setCell(m_startDirectoryCol, row, startDirectory);
    m_applications.setHasChanged(true);
    // Announced after the cells are set, so a listener finds the complete row.
    if (m_applications.OnLinesChanged) {
        m_applications.OnLinesChanged(m_applications);
    }
    return row;
}

int ApplicationAssociations::addAssociation() {
    // A new association starts with the commands of the standard row and an empty extension.
    return copyAssociation(1);
}

int ApplicationAssociations::copyAssociation(int row) {
    // 0 stands for "no row added", as rows count from 1.
    if (row < 1 || row > m_applications.RecordCount()) {
        return 0;
    }
    // Copied first: the new row may move the table's storage.
    const std::string application(m_applications.cell(m_applicationCol, row));
    const std::string parameters(m_applications.cell(m_parametersCol, row));
    const std::string startDirectory(m_applications.cell(m_startDirectoryCol, row));
    // The copy does not take the extension along: a second row with the same one would not be
    // found by FindAssociationRow. As a user-defined row it lets the extension be typed right
    // away.
    return appendRow(kUserDefinedFormat, "", application, parameters, startDirectory);
}

bool ApplicationAssociations::deleteAssociation(int row) {
    // The upper bound is checked here in addition to canDeleteRow, so a row number left over from
    // before a deletion is refused.
    if (!canDeleteRow(row) || row > m_applications.RecordCount()) {
        return false;
    }
    m_applications.DeleteRecord(row);
    return true;
}

std::string ApplicationAssociations::standardValue(std::string_view column) const {
    const int col = m_applications.ColumnIndex(column);
    const std::string value(m_applications.cell(col, 1));
    // An empty cell in the standard row stands for the built-in default. The format and extension
    // columns have none and give an empty string.
    if (!value.empty()) {
        return value;
    }
    if (col == m_applicationCol) {
        return kDefaultApplication;
    }
    if (col == m_parametersCol) {
        return kDefaultParameters;
    }
    if (col == m_startDirectoryCol) {
        return kDefaultStartDirectory;
    }
    return {};
}

std::string ApplicationAssociations::previewFile(int row) const {
    // The row's own extension has to be in the name, because build() finds the row through the
    // extension and is not told its number.
    const std::string name =
        row <= 1 ? std::string("testfile.tzx")
                 : "testfile." + std::string(m_applications.cell(m_extensionCol, row));
    return ProgramDirectory + name;
}

std::string ApplicationAssociations::previewText(int row) {
    std::string destination = previewFile(row);
    std::string application;
    std::string startDirectory;
    std::string parameters;
    // The preview flag keeps a missing desktop application from ending the call. The start
    // directory is built too but not shown; an empty text comes back when the row yields nothing
    // at all.
    if (!BuildCommand(destination, application, true, startDirectory, parameters)) {
        return {};
    }
    return application + " " + parameters;
}
