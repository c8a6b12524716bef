#pragma once
// The association of file extensions with applications: the applications table
// (row 1 is the standard row for every extension without a row of its own, rows
// 2 … are special rows, one per extension), the formats table it looks its
// "File format" cells up in, the building of a command for a file, the storage
// under "Software\Quendra\Applications" and the table's editing rules.
//
// The association page shows both tables; the runner asks BuildCommandLine for
// the process to start.

#include "engine/databasegrid.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TSafeRegistry;
struct ProcessCommand;

// The columns of the applications table.
inline constexpr const char* kFileFormatColumn = "File format";
inline constexpr const char* kExtensionColumn = "Extension";
inline constexpr const char* kApplicationColumn = "Application";
inline constexpr const char* kParametersColumn = "Parameters";
inline constexpr const char* kStartDirectoryColumn = "Start directory";

// The defaults of the standard row's cells.
inline constexpr const char* kDefaultApplication = "[AppLongFilePath]";
inline constexpr const char* kDefaultParameters = "[DestShortFilePath]";
inline constexpr const char* kDefaultStartDirectory = "[AppLongDir]";

class ApplicationAssociations final {
public:
    // Both tables set up, the formats table filled and the standard row in place
    // with "[AppLongPath][AppLongFile]", "[DestShortPath][DestShortFile]" and
    // "[AppLongDir]". Nothing is read from the settings yet.
    ApplicationAssociations();
    ApplicationAssociations(const ApplicationAssociations&) = delete;
    ApplicationAssociations& operator=(const ApplicationAssociations&) = delete;

    TDatabaseGrid& ApplicationsTable() { return m_applications; }
    const TDatabaseGrid& ApplicationsTable() const { return m_applications; }
    TDatabaseGrid& SpectrumFormatsTable() { return m_formats; }
    const TDatabaseGrid& SpectrumFormatsTable() const { return m_formats; }

    // Refills the formats table: "0|standard (all files)|*.*", "1|user-defined",
    // then one row per extension of every supported format, numbered from 2.
    void FillFormatsTable();

    // The first special row whose Extension equals extension (any case); else 1.
    int FindAssociationRow(std::string_view extension) const;

    // The command for a destination file, as texts: the application, the
    // parameters as one text and the start directory, placeholders filled in.
    // True when any of the three is not empty. Without preview, false when the
    // row needs the associated application (it uses an application placeholder,
    // or its application cell is empty) and the desktop has none for the file.
    // Shortcut files have no counterpart here: destination is left unchanged,
    // and a symbolic link is handed over as it is, not resolved.
    bool BuildCommand(std::string& destination, std::string& application, bool preview,
                      std::string& startDirectory, std::string& parameters);
    // The same command as the process to start: the parameters template is split
    // into arguments first and the placeholders are filled in each argument, so
    // that a value with blanks or quotes stays one argument (an argument that
    // becomes empty is left out, unless it was written as ""). When the
    // application comes out empty but the desktop has an application for the
    // file, its Exec line is run with the file in place of %f %F %u %U. False
    // when there is no program to start.
    // origin, when given, gets what chose the program, for the user: the
    // desktop entry's name, or the fallback emulator's name followed by
    // " (fallback emulator)"; empty when the row named it.
    bool buildCommandLine(std::string& destination, bool preview, ProcessCommand& command,
                          std::string* origin = nullptr);

    // Reads the key from the current user's settings, else from the system's
    // when the key is missing there. False (the table unchanged) when neither
    // has it.
    bool LoadAssociations();
    // Replaces the special rows by those of the open key and sets the standard
    // row's cells from it (with their defaults).
    void LoadAssociations(TSafeRegistry& registry);
    // Writes the key to the current user's settings (made when missing); false
    // when it cannot be written.
    bool SaveAssociations();
    bool SaveAssociations(TSafeRegistry& registry);

    // The emulators tried, in order, when neither a row nor the desktop names an
    // application for a Spectrum program: program names separated by ";".
    // Stored with the associations as "Fallback emulators".
    const std::string& fallbackEmulators() const { return m_fallbackEmulators; }
    void setFallbackEmulators(const std::string& list) { m_fallbackEmulators = list; }

    // Everything the options page edits, to put back when the user cancels.
    struct Snapshot {
        std::vector<std::array<std::string, 5>> rows;
        std::string fallbackEmulators;
    };
    Snapshot state() const;
    void restoreState(const Snapshot& state);

    // ---- Editing ------------------------------------------------------------
    // The "ID" of the first formats row whose Extension equals extension (any case)
    // when that row is the second or a later one; "1" (user-defined) otherwise.
    std::string formatIdOfExtension(std::string_view extension) const;
    // The Extension of the formats row with that ID; empty when none.
    std::string extensionOfFormat(std::string_view id) const;
    // Row 1 keeps its format; "Extension" can be edited only in a user-defined row.
    bool canDeleteRow(int row) const { return row > 1; }
    bool canEditFileFormat(int row) const { return row > 1; }
    bool canEditExtension(int row) const;
    // Sets the applications table's denied columns for editing the row.
    void applyRowRules(int row);

    // "adds a new line to the applications list": appends "1||" and the standard
    // row's application, parameters and start directory. Returns the new row.
    int addAssociation();
    // "copy application, parameters and start directory from current line into a
    // new line". Returns the new row.
    int copyAssociation(int row);
    // "deletes the current line": false for row 1.
    bool deleteAssociation(int row);
    // The standard row's cell of the column, else that column's default
    // ("[AppLongFilePath]", "[DestShortFilePath]", "[AppLongDir]").
    std::string standardValue(std::string_view column) const;

    // The sample file of a row's preview: the program directory and
    // "testfile.tzx" for row 1, "testfile." and the row's Extension otherwise.
    std::string previewFile(int row) const;
    // Application, a blank and the parameters for the preview file; empty when
    // BuildCommand gives false.
    std::string previewText(int row);

    // Called after the table selected a cell (the rules for its row applied).
    std::function<void(int col, int row)> OnCellSelected;
    // Called after a cell of a row was changed by the user (the rules applied).
    std::function<void(int row)> OnRowEdited;

private:
    int appendRow(const std::string& format, const std::string& extension,
                  const std::string& application, const std::string& parameters,
                  const std::string& startDirectory);
    void cellValueChanged(int col, int row);
    bool build(std::string& destination, bool preview, std::string* application,
               std::string* parameters, std::string* startDirectory, ProcessCommand* command,
               std::string* origin);

    TDatabaseGrid m_applications;
    TDatabaseGrid m_formats;
    int m_fileFormatCol = 0;
    int m_extensionCol = 1;
    int m_applicationCol = 2;
    int m_parametersCol = 3;
    int m_startDirectoryCol = 4;
    std::string m_fallbackEmulators;
};
