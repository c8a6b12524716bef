#pragma once
// Importing a tab-separated text file whose first line names its columns: the
// heading is checked, every import column is associated with a games column (a
// proposal from the names, the user deciding where none is found), standard
// columns the catalogue lacks are switched on, and the rows are merged.

#include "importers/importmerge.h"

#include <functional>
#include <string>
#include <vector>

class CatalogueDocument;
class TDatabaseGrid;
class Progress;
class UserInterface;

inline constexpr const char* kIgnoreData = "<ignore data>";
inline constexpr const char* kNoDestination = "<no destination>";
// The columns a file sent by a sibling program carries that are no games data.
inline constexpr const char* kSiblingIgnoreList = "Found?|Type|Modified|Attributes|Source";

inline constexpr const char* kTextFileNotFound = "Text file not found!";
inline constexpr const char* kEmptyTextFile = "Empty text file!";
inline constexpr const char* kEmptyHeading = "Empty heading line - cannot detect columns!";
inline constexpr const char* kEmptyColumnHeaders = "Text file contains empty column headers!";
inline constexpr const char* kErrorReadingTextFile = "Error reading text file!";
inline constexpr const char* kBadUtf16Text = "Text file is damaged UTF-16 text!";
inline constexpr const char* kNulBytesInText =
    "Text file holds NUL bytes (UTF-16 without a byte-order mark?) - save it as UTF-8!";

// The first line of shelvio-cli export's output: the cells after it have TAB,
// CR, LF and backslash written as \t, \r, \n and \\, and an import of the
// file undoes that (a TAB cannot come back: it stays "\t").
inline constexpr const char* kExportMarker = "#shelvio-cli export (cells escaped)";

// One import column and the pick-list entry chosen for it.
struct ColumnMapping {
    std::string column;
    std::string destination;
};

// The destinations offered: "<ignore data>", every games column in order, then
// every standard column the games table lacks, with a "*" in front (choosing it
// switches the column on).
std::vector<std::string> importPickList(const TDatabaseGrid& games);

// The pick-list entry proposed for an import column: the entry of the same name,
// else one found through the name associations ("Program" -> "Game name", ...);
// empty when none fits.
std::string ProposeDestination(const std::vector<std::string>& pickList, const std::string& name);

// One row per heading field with its proposal; without one, "<ignore data>" for
// a name in the ignore list ("|" list, any letter case), else "<no destination>".
std::vector<ColumnMapping> proposeMapping(const std::vector<std::string>& pickList,
                                          const std::string& heading, const std::string& ignore);

// Shows the mapping to the user to change; true when accepted.
using MappingDialog = std::function<bool(std::vector<ColumnMapping>& mapping,
                                         const std::vector<std::string>& pickList)>;

// The destination list of an accepted mapping ("|" list, one field per import
// column, empty for an ignored one); switches on the starred standard columns
// (once each).
std::string applyMapping(TDatabaseGrid& games, const std::vector<ColumnMapping>& mapping);

// Proposes the mapping of the heading (TAB list) and asks dialog only when a
// column has no destination. When accepted, heading becomes the destination list.
bool MapImportColumns(TDatabaseGrid& games, std::string& heading, const std::string& ignore,
                      const MappingDialog& dialog);

// Reads the file as lines (CR LF, CR or LF ends) and checks its heading; a
// named pipe or a device in its place is refused without waiting on it. Empty
// on success, else one of the messages above. A UTF-8 byte-order mark is
// dropped, UTF-16 with its mark becomes UTF-8, NUL bytes without a mark are
// refused, and a DOS end-of-file byte (^Z) at the end ends the text. A file
// that starts with kExportMarker loses that line and has export's escapes
// undone; fromExport then tells so.
std::string readImportText(const std::string& file, std::vector<std::string>& lines,
                           bool* fromExport = nullptr);
// Undoes export's \\, \r and \n ("\t" stays as it is).
std::string unescapedExportText(const std::string& text);
// Makes a text file's bytes the 8-bit or UTF-8 text lines are read from (see
// readImportText); empty, or the message why the file cannot be read.
std::string decodedImportText(std::string& data);

// The whole import of a file: reading (problems shown through ui), mapping and
// merging. False when nothing was merged (a message, or the mapping cancelled).
bool ImportTextFile(CatalogueDocument& document, const std::string& file, const std::string& ignore,
                    const MappingDialog& dialog, UserInterface& ui, Progress& progress,
                    MergeResult* result = nullptr);
