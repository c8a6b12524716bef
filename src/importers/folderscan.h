#pragma once
// Filling a catalogue from folders of Spectrum files: every program file (tape,
// snapshot, disk or microdrive image) under the folders, and every such member
// of every archive there, becomes one import row; the rows are merged as any
// import's, so scanning a folder again updates its lines instead of adding them
// twice. Unreadable archives and files are listed, never end the scan.

#include "importers/importmerge.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CatalogueDocument;
class Progress;

// The games columns of a scan row, in order.
inline constexpr const char* kScanDestinations =
    "Directory|File name|Archive|#|File size|CRC|Game name|Year|Publisher|Content CRC";
// The column of the content fingerprint (spectrum/contentfingerprint.h), by
// which one program kept in several wrappers is found.
inline constexpr const char* kContentCrcColumn = "Content CRC";
inline constexpr const char* kScanningCaption = "Scanning files...";
inline constexpr const char* kListingCaption = "Listing files...";
// The most one archive member may unpack to for its CRC to be taken: no
// Spectrum file comes near it, and a member beyond it is named in the problems.
inline constexpr std::int64_t kMaxMemberBytes = 64ll * 1024 * 1024;

struct FolderScanResult {
    // TAB field lists in the order of kScanDestinations.
    std::vector<std::string> rows;
    // "path: reason" for every archive or file that could not be read.
    std::vector<std::string> problems;
    // Folder, file name and archive of every row (the file is known to be there).
    std::unordered_set<std::string> seen;
    bool stopped = false;
};

// Whether the name is one of the Spectrum program files a scan takes.
bool isSpectrumProgram(std::string_view fileName);

// The game name of a file name without its extension; a name in the form
// "Title (Year)(Publisher)..." gives its year and publisher too.
void nameParts(std::string_view fileName, std::string& name, std::string& year,
               std::string& publisher);

// Scans files and folders (folders with everything under them); archives are
// opened unless withArchives is false. Two steps, each stoppable through
// progress: listing the files ("Listing files...", no maximum known), then
// reading them ("Scanning files...", Stop looked at inside a long file or
// member too). A stopped scan has stopped set.
FolderScanResult scanFiles(const std::vector<std::string>& paths, bool withArchives,
                           Progress& progress);

// Switches on the columns the rows need and merges them into the document.
// A stopped scan changes nothing (the result says stopped).
MergeResult mergeScan(CatalogueDocument& document, const FolderScanResult& scan,
                      Progress& progress);
