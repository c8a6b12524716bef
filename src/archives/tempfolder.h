#pragma once
// The program's private folder for extracted members: a folder of this user's own
// (mode 0700) in the system temporary directory, with the sub-folder "unzip" that
// runs extract into. It is made at program start and emptied at the end.

#include <string>

// The message for a temporary folder that cannot be had.
inline constexpr char kTempFolderMissing[] = "Temporary files folder not present!";

class TempFolder final {
public:
    // The program's folder: TempDirectory() + "shelvio-" + the user's id.
    TempFolder();
    // A folder at base (made when missing); for tests.
    explicit TempFolder(std::string base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Makes the private folder and "unzip" inside it. A private folder that is a link,
    // not a folder, or another user's is never used: a fresh folder with a made-up
    // name takes its place (and is removed whole by Empty). False with errorText()
    // when no folder can be had.
    bool Create();
    // The "unzip" folder with a trailing "/", made again when it has gone; empty
    // with errorText() kTempFolderMissing when it cannot be had.
    std::string unzipDirectory();
    // Deletes everything inside "unzip": files and links directly (a link is removed,
    // never followed), sub-folders with their contents. "unzip" itself stays. False
    // when something could not be deleted.
    bool emptyFolder();

    // The private folder in use (with a trailing "/"); empty before Create().
    const std::string& directory() const { return m_directory; }
    const std::string& errorText() const { return m_error; }

    // The program's instance. The window calls Create() at start and emptyFolder() at the end.
    static TempFolder& program();

private:
    bool usePrivateFolder(const std::string& path);
    bool makeFallbackFolder();

    std::string m_base;
    std::string m_directory;
    bool m_fallback = false; // a made-up folder, removed whole by emptyFolder()
    std::string m_error;
};
