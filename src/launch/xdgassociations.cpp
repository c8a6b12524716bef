/*
 * Finds the desktop entry that should open a document and turns its Exec line into a program and
 * arguments. FindDesktopApplication() gets groups of MIME names from MimeTypeCandidates(), reads
 * the association files once, and runs FindForTypes() on one group after another until an ID
 * loads. LoadDesktopApplication() decides whether an ID counts: it locates the file, checks the
 * entry and resolves the program. The result keeps the Exec words with their field codes, so
 * ExpandExecArguments() can fill in the file later. No state is kept between calls.
 */
#include "launch/xdgassociations.h"

#include "engine/velmora.h"
#include "launch/xdgkeyfile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStandardPaths>

#include <set>

namespace {

const char* const kDesktopEntry = "Desktop Entry";
const char* const kDefaultApplications = "Default Applications";
const char* const kAddedAssociations = "Added Associations";
const char* const kRemovedAssociations = "Removed Associations";
const char* const kMimeCache = "MIME Cache";
const char* const kOctetStream = "application/octet-stream";

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStdString(const QString& text) {
    return text.toUtf8().toStdString();
}

// The root folder keeps its only slash: "/usr/share//" becomes "/usr/share", but "/" stays "/".
std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones
// are invalid and ignored), else the default.
std::string BaseFolder(const char* variable, const std::string& fallback) {
    const std::string value = qEnvironmentVariable(variable).toStdString();
    if (!value.empty() && value.front() == '/') {
        return WithoutTrailingSlashes(value);
    }
    return fallback;
}

// The fallback stands in for an unset or empty variable only. Relative entries are dropped one by
// one, so a variable that holds nothing else gives an empty list, not the fallback.
std::vector<std::string> BaseFolderList(const char* variable, const char* fallback) {
    std::vector<std::string> folders;
    std::string value = qEnvironmentVariable(variable).toStdString();
    if (value.empty()) {
        value = fallback;
    }
    for (const std::string& folder : SplitFields(value, ':')) {
        if (!folder.empty() && folder.front() == '/') {
            folders.push_back(WithoutTrailingSlashes(folder));
        }
    }
    return folders;
}

// Changes A to Z only and leaves other bytes alone, so UTF-8 sequences stay whole and the locale
// has no influence.
std::string LowerCaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool IsFile(const std::string& path) {
    return QFileInfo(ToQString(path)).isFile();
}

bool IsFolder(const std::string& path) {
    return QFileInfo(ToQString(path)).isDir();
}

// The file of a desktop file ID below one applications folder: "a-b.desktop"
// may be "a-b.desktop", "a/b.desktop" and so on.
std::string FindDesktopFile(const std::string& folder, const std::string& rest) {
    const std::string direct = JoinPath(folder, rest);
    if (IsFile(direct)) {
        return direct;
    }
    // Each dash is tried as a folder separator, from left to right, and the recursion does the
    // same for the rest. For "a-b-c.desktop" without a direct file, folder "a" is searched for
    // "b-c.desktop" (which may also be "b/c.desktop"), then folder "a-b" for "c.desktop".
    for (std::size_t dash = rest.find('-'); dash != std::string::npos;
         dash = rest.find('-', dash + 1)) {
        const std::string part = rest.substr(0, dash);
        // Never a way out of the applications folder.
        if (part.empty() || part == "." || part == "..") {
            continue;
        }
        const std::string subFolder = JoinPath(folder, part);
        if (IsFolder(subFolder)) {
            std::string found = FindDesktopFile(subFolder, rest.substr(dash + 1));
            if (!found.empty()) {
                return found;
            }
        }
    }
    return {};
}

// The list of a MIME type in a group; MIME types compare without regard to case.
std::vector<std::string> ListFor(const TXdgKeyFile& file, const std::string& group,
                                 const std::string& type) {
    // An exact key settles the matter even when its list is empty; the slower scan is for keys
    // that differ in case, and the first such key in file order is used.
    if (file.HasKey(group, type)) {
        return file.ListValue(group, type);
    }
    for (const std::string& key : file.Keys(group)) {
        if (SameTextAscii(key, type)) {
            return file.ListValue(group, key);
        }
    }
    return {};
}

// The association files read once for all the types a document is tried with.
struct TAssociationFiles {
    struct TList {
        TXdgKeyFile file;
        bool desktopSpecific;
    };
    std::vector<TList> lists;
    std::vector<TXdgKeyFile> caches;

    explicit TAssociationFiles(const TXdgDirectories& directories) {
        for (const TXdgDirectories::TListFile& list : directories.MimeappsLists()) {
            TList entry{TXdgKeyFile(), list.desktopSpecific};
            // Files that cannot be read are left out. The others keep their order, and
            // FindForTypes() relies on it for precedence.
            if (entry.file.Load(list.path)) {
                lists.push_back(std::move(entry));
            }
        }
        for (const std::string& folder : directories.ApplicationDirs()) {
            TXdgKeyFile cache;
            if (cache.Load(JoinPath(folder, "mimeinfo.cache"))) {
                caches.push_back(std::move(cache));
            }
        }
    }
};

// Tries one group of equivalent MIME names against all association files. The application is
// written only when an entry loads, so it is unchanged after false.
bool FindForTypes(const std::vector<std::string>& names, const TAssociationFiles& files,
                  const TXdgDirectories& directories, TDesktopApplication& application) {
    const auto tryId = [&](const std::string& id, const std::string& type) {
        if (!LoadDesktopApplication(id, directories, application)) {
            return false;
        }
        // Set after loading, because a successful load resets the whole structure.
        application.mimeType = type;
        return true;
    };

    // The defaults first, from the file of highest precedence on.
    for (const auto& list : files.lists) {
        // The file is the outer loop and the name the inner one, so a default given for an alias
        // in a higher file beats one given for the main name in a lower file.
        for (const std::string& name : names) {
            for (const std::string& id : ListFor(list.file, kDefaultApplications, name)) {
                if (tryId(id, name)) {
                    return true;
                }
            }
        }
    }

    // Then the associations: a removal holds for the files of lower precedence
    // and for every cache.
    std::set<std::string> removed;
    // Keeps the first appearance of an ID, and with it the type it was first listed under; later
    // files cannot move it back in the order.
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> candidates; // id, type
    const auto add = [&](const std::string& id, const std::string& type) {
        if (removed.count(id) == 0 && seen.insert(id).second) {
            candidates.emplace_back(id, type);
        }
    };
    for (const auto& list : files.lists) {
        // Both additions and removals in a desktop-specific file are passed over; its defaults
        // were already used above.
        if (list.desktopSpecific) {
            continue;
        }
        for (const std::string& name : names) {
            for (const std::string& id : ListFor(list.file, kAddedAssociations, name)) {
                add(id, name);
            }
        }
        // Removals are taken after the same file's additions, so they do not cancel those. If the
        // first file adds A and removes A and B, and the second adds B and C, the candidates are A
        // and C. The set holds bare IDs, so a removal under one name of the group counts for all
        // its names.
        for (const std::string& name : names) {
            for (std::string& id : ListFor(list.file, kRemovedAssociations, name)) {
                removed.insert(std::move(id));
            }
        }
    }
    for (const TXdgKeyFile& cache : files.caches) {
        for (const std::string& name : names) {
            for (const std::string& id : ListFor(cache, kMimeCache, name)) {
                add(id, name);
            }
        }
    }
    // Candidates are loaded only now, in the order collected, so an entry that is not installed
    // just gives way to the next.
    for (const auto& [id, type] : candidates) {
        if (tryId(id, type)) {
            return true;
        }
    }
    return false;
}

// The main name comes first, so within one file it is tried before its aliases.
std::vector<std::string> NameAndAliases(const QMimeType& type) {
    std::vector<std::string> names{ToStdString(type.name())};
    for (const QString& alias : type.aliases()) {
        names.push_back(ToStdString(alias));
    }
    return names;
}

} // namespace

// ---- Folders -----------------------------------------------------------------

TXdgDirectories TXdgDirectories::FromEnvironment() {
    TXdgDirectories directories;
    const std::string home = WithoutTrailingSlashes(qEnvironmentVariable("HOME").toStdString());
    directories.configHome = BaseFolder("XDG_CONFIG_HOME", home + "/.config");
    directories.configDirs = BaseFolderList("XDG_CONFIG_DIRS", "/etc/xdg");
    directories.dataHome = BaseFolder("XDG_DATA_HOME", home + "/.local/share");
    directories.dataDirs = BaseFolderList("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/");
    // The names become parts of file names, which are looked up in lower case: "KDE" leads to
    // "kde-mimeapps.list". Their order in the variable is kept as precedence.
    for (const std::string& desktop :
         SplitFields(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(), ':')) {
        if (!desktop.empty()) {
            directories.desktops.push_back(LowerCaseAscii(desktop));
        }
    }
    return directories;
}

// Builds the paths without looking whether the files exist. With the desktops "x" and "y", the
// folder "/c" gives "/c/x-mimeapps.list", "/c/y-mimeapps.list" and "/c/mimeapps.list", in that
// order, before the next folder begins.
std::vector<TXdgDirectories::TListFile> TXdgDirectories::MimeappsLists() const {
    std::vector<TListFile> lists;
    const auto addFolder = [&](const std::string& folder) {
        for (const std::string& desktop : desktops) {
            lists.push_back({JoinPath(folder, desktop + "-mimeapps.list"), true});
        }
        lists.push_back({JoinPath(folder, "mimeapps.list"), false});
    };
    addFolder(configHome);
    for (const std::string& folder : configDirs) {
        addFolder(folder);
    }
    addFolder(JoinPath(dataHome, "applications"));
    for (const std::string& folder : dataDirs) {
        addFolder(JoinPath(folder, "applications"));
    }
    return lists;
}

std::vector<std::string> TXdgDirectories::ApplicationDirs() const {
    std::vector<std::string> folders{JoinPath(dataHome, "applications")};
    for (const std::string& folder : dataDirs) {
        folders.push_back(JoinPath(folder, "applications"));
    }
    return folders;
}

// ---- MIME types ----------------------------------------------------------------

std::vector<std::vector<std::string>> MimeTypeCandidates(const std::string& document) {
    const QMimeDatabase database;
    // By name first, then by content; a missing file is typed by its name.
    const QMimeType type = database.mimeTypeForFile(ToQString(document));
    std::vector<std::vector<std::string>> groups;
    if (!type.isValid()) {
        return groups;
    }
    groups.push_back(NameAndAliases(type));
    // Only ancestors are filtered here. A document whose own type is the generic binary one keeps
    // that type as its first group.
    for (const QString& ancestor : type.allAncestors()) {
        if (ancestor == QLatin1String(kOctetStream)) {
            continue;
        }
        const QMimeType ancestorType = database.mimeTypeForName(ancestor);
        if (ancestorType.isValid()) {
            groups.push_back(NameAndAliases(ancestorType));
        } else {
            // An ancestor the database cannot resolve has no known aliases, but its name may still
            // be a key in the association files.
            groups.push_back({ToStdString(ancestor)});
        }
    }
    return groups;
}

// ---- Lookup ----------------------------------------------------------------------

bool LoadDesktopApplication(const std::string& id, const TXdgDirectories& directories,
                            TDesktopApplication& application) {
    // An ID names a file by its path below the applications folder, so it never
    // holds "/" itself.
    if (id.empty() || id.find('/') != std::string::npos) {
        return false;
    }
    for (const std::string& folder : directories.ApplicationDirs()) {
        const std::string path = FindDesktopFile(folder, id);
        if (path.empty()) {
            continue;
        }
        // The first file with the ID hides those of lower precedence, also
        // when it is hidden or broken itself.
        TXdgKeyFile file;
        if (!file.Load(path) || !file.HasGroup(kDesktopEntry) ||
            file.BoolValue(kDesktopEntry, "Hidden")) {
            return false;
        }
        const std::string type = file.Value(kDesktopEntry, "Type");
        // A missing Type is let through; only a different one, such as "Link", rules the entry
        // out.
        if (!type.empty() && type != "Application") {
            return false;
        }
        // The test is for the key's presence, so an empty TryExec rules the entry out:
        // FindProgram() finds nothing for an empty name.
        if (file.HasKey(kDesktopEntry, "TryExec") &&
            FindProgram(file.StringValue(kDesktopEntry, "TryExec")).empty()) {
            return false;
        }
        std::vector<std::string> exec;
        // Takes the raw value because SplitExecLine() undoes the string escapes itself. With
        // StringValue() they would be undone twice, and backslashes meant for the quoting rules
        // would be lost.
        if (!SplitExecLine(file.Value(kDesktopEntry, "Exec"), exec) || exec.empty()) {
            return false;
        }
        std::string executable = FindProgram(exec.front());
        if (executable.empty()) {
            return false;
        }
        // Every check is behind us, so a failed load leaves the caller's structure alone. The
        // reset also clears a mimeType from an earlier search, which the caller fills in again if
        // it has one.
        application = TDesktopApplication();
        application.id = id;
        application.file = path;
        application.name = file.StringValue(kDesktopEntry, "Name");
        application.icon = file.StringValue(kDesktopEntry, "Icon");
        application.workingDirectory = file.StringValue(kDesktopEntry, "Path");
        application.exec = std::move(exec);
        application.executable = std::move(executable);
        return true;
    }
    return false;
}

bool FindDefaultApplicationForTypes(const std::vector<std::string>& names,
                                    const TXdgDirectories& directories,
                                    TDesktopApplication& application) {
    const TAssociationFiles files(directories);
    return FindForTypes(names, files, directories, application);
}

bool FindDesktopApplication(const std::string& document, const TXdgDirectories& directories,
                            TDesktopApplication& application) {
    const std::vector<std::vector<std::string>> groups = MimeTypeCandidates(document);
    if (groups.empty()) {
        return false;
    }
    const TAssociationFiles files(directories);
    // A group goes through defaults, associations and caches before the next one is tried. An
    // application merely listed in a cache for the exact type therefore beats the default
    // application of an ancestor.
    for (const std::vector<std::string>& names : groups) {
        if (FindForTypes(names, files, directories, application)) {
            return true;
        }
    }
    return false;
}

bool FindDesktopApplication(const std::string& document, TDesktopApplication& application) {
    return FindDesktopApplication(document, TXdgDirectories::FromEnvironment(), application);
}

bool FindAssociatedExecutable(const std::string& document, std::string& executable) {
    TDesktopApplication application;
    if (!FindDesktopApplication(document, application)) {
        executable.clear();
        return false;
    }
    executable = application.executable;
    return true;
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    // A name with a slash bypasses PATH. A relative one is resolved against the current folder of
    // this process, not against the folder of the desktop file.
    if (name.find('/') != std::string::npos) {
        const QFileInfo info(ToQString(name));
        return info.isFile() && info.isExecutable() ? ToStdString(info.absoluteFilePath())
                                                    : std::string();
    }
    return ToStdString(QStandardPaths::findExecutable(ToQString(name)));
}

// ---- Exec lines --------------------------------------------------------------------

bool SplitExecLine(std::string_view value, std::vector<std::string>& words) {
    words.clear();
    const std::string text = UnescapeKeyFileString(value);
    std::string word;
    // Kept apart from the word's text so that a pair of quotes with nothing between them still
    // makes an empty word. Quotes also join with what touches them: a"b c"d is the single word ab
    // cd.
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < text.size() &&
                       std::string_view("\"`$\\").find(text[i + 1]) != std::string_view::npos) {
                word += text[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        words.clear();
        return false;
    }
    // The last word has no blank after it to end it, so it is added here.
    if (inWord) {
        words.push_back(std::move(word));
    }
    return true;
}

std::vector<std::string> ExpandExecArguments(const TDesktopApplication& application,
                                             const std::string& file) {
    std::vector<std::string> arguments;
    // Starts at 1 because word 0 is the program, which LoadDesktopApplication() has already
    // resolved into executable.
    for (std::size_t index = 1; index < application.exec.size(); ++index) {
        const std::string& word = application.exec[index];
        // Handled as a whole word because it yields two arguments, or none without an icon, while
        // the loop below builds exactly one string.
        if (word == "%i") {
            if (!application.icon.empty()) {
                arguments.emplace_back("--icon");
                arguments.push_back(application.icon);
            }
            continue;
        }
        std::string expanded;
        for (std::size_t i = 0; i < word.size(); ++i) {
            // A "%" at the very end has no code after it and is kept as it is.
            if (word[i] != '%' || i + 1 == word.size()) {
                expanded += word[i];
                continue;
            }
            // Filled-in text joins the word and is never split at blanks: "--title=%c" with the
            // name "My App" gives the one argument "--title=My App".
            switch (word[++i]) {
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                expanded += file;
                break;
            case 'c':
                expanded += application.name;
                break;
            case 'k':
                expanded += application.file;
                break;
            case '%':
                expanded += '%';
                break;
            default:
                // %i inside a word, the deprecated %d %D %n %N %v %m and unknown codes.
                break;
            }
        }
        // A word made of codes that gave nothing is no argument at all; a word
        // that was empty in the Exec line stays an empty argument.
        if (!expanded.empty() || word.empty()) {
            arguments.push_back(std::move(expanded));
        }
    }
    return arguments;
}
