/*
 * Finds the program that opens a document and turns its Exec line into process arguments. The
 * document's name and first bytes give a MIME type, GIO gives that type's default application, and
 * the Exec value is split into words whose first must resolve to an executable. When the desktop
 * offers nothing, a Spectrum program file can go to the first emulator found from a list,
 * described by the same structure with a made-up Exec line, so the expansion code serves both.
 * Words are split before field codes are filled in, so a file name with blanks stays one argument.
 */
#include "launch/desktopapplications.h"

#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

const char* const kOctetStream = "application/octet-stream";

// Owners of what GLib hands out.
struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, GObjectUnref>;

// For strings the caller must free: the owner releases the text after the copy is made, and null
// becomes an empty string.
std::string take(gchar* text) {
    const GCharPtr owner(text);
    return text != nullptr ? std::string(text) : std::string();
}

// For strings GLib keeps: using take() on one of these would free memory that is still in use.
std::string copy(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// Whether the application's own MimeType list holds the type or one of its
// ancestors other than "application/octet-stream".
bool claimsTypeItself(GAppInfo* info, const std::string& type) {
    // The array belongs to info and ends with a null entry; it can itself be null, which counts as
    // no claim.
    const char** types = g_app_info_get_supported_types(info);
    for (; types != nullptr && *types != nullptr; ++types) {
        // GIO treats ordinary file types as descendants of "application/octet-stream", so without
        // the first test an application listing only that would claim nearly everything. A real
        // ancestor does count: "text/plain" covers a script type derived from it.
        if (g_strcmp0(*types, kOctetStream) != 0 && g_content_type_is_a(type.c_str(), *types)) {
            return true;
        }
    }
    return false;
}

// The default application of the type, unless it comes only from a claim on
// every file (the all-files default, or an application that lists nothing
// but "application/octet-stream").
AppInfoPtr defaultFor(const std::string& type) {
    AppInfoPtr info(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!info || type == kOctetStream) {
        return info;
    }
    if (claimsTypeItself(info.get(), type)) {
        return info;
    }
    // The type's own default named in a mimeapps.list need not list the type:
    // keep it unless it is exactly what the all-files type would give.
    const AppInfoPtr allFiles(g_app_info_get_default_for_type(kOctetStream, FALSE));
    if (allFiles && g_app_info_equal(allFiles.get(), info.get())) {
        // Giving nothing here lets findRunningApplication go on to the fallback emulators instead
        // of a catch-all program.
        return {};
    }
    return info;
}

// False for a hidden entry, an Exec value that is blank or cannot be split, or a program that is
// not found. The fields filled before the failure stay set, so callers must go by the result.
bool fromAppInfo(GAppInfo* info, DesktopApplication& application) {
    application = DesktopApplication{};
    application.id = copy(g_app_info_get_id(info));
    application.name = copy(g_app_info_get_name(info));
    if (G_IS_DESKTOP_APP_INFO(info)) {
        GDesktopAppInfo* desktop = G_DESKTOP_APP_INFO(info);
        // A deleted entry (Hidden=true) masks the system's one of its ID and
        // is no application itself.
        if (g_desktop_app_info_get_is_hidden(desktop)) {
            return false;
        }
        application.file = copy(g_desktop_app_info_get_filename(desktop));
        // These two getters return new strings, hence take(); the file name above is borrowed,
        // hence copy().
        application.icon = take(g_desktop_app_info_get_string(desktop, "Icon"));
        application.workingDirectory = take(g_desktop_app_info_get_string(desktop, "Path"));
    }
    // The Exec value with its string escapes undone, field codes in place.
    if (!splitExecWords(copy(g_app_info_get_commandline(info)), application.exec) ||
        application.exec.empty()) {
        return false;
    }
    application.executable = findProgram(application.exec.front());
    return !application.executable.empty();
}

} // namespace

std::string documentMimeType(const std::string& document) {
    QByteArray head;
    QFile file(pathString(document));
    // A file that cannot be opened leaves head empty, and the type is then guessed from the name
    // alone.
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(4096);
    }
    gboolean uncertain = FALSE;
    const std::string contentType = take(
        g_content_type_guess(document.c_str(), reinterpret_cast<const guchar*>(head.constData()),
                             static_cast<gsize>(head.size()), &uncertain));
    // An unknown type becomes an empty string, which findDesktopApplication treats as no
    // application.
    if (contentType.empty() || g_content_type_is_unknown(contentType.c_str())) {
        return {};
    }
    return take(g_content_type_get_mime_type(contentType.c_str()));
}

bool findDesktopApplication(const std::string& document, DesktopApplication& application) {
    application = DesktopApplication{};
    const std::string type = documentMimeType(document);
    if (type.empty()) {
        return false;
    }
    const AppInfoPtr info = defaultFor(type);
    return info && fromAppInfo(info.get(), application);
}

bool isSpectrumProgramFile(const std::string& document) {
    return (FormatCategories(document) &
            (kCategorySnapshot | kCategoryTape | kCategoryDiskImage | kCategoryMicrodrive)) != 0;
}

// The order of the list decides: for "first;second" with only "second" installed, the result is
// named "second". Empty entries drop out because findProgram gives nothing for an empty name.
bool findFallbackEmulator(const std::string& list, DesktopApplication& application) {
    application = DesktopApplication{};
    for (std::string name : splitFields(list, ';')) {
        name = trimBlanks(name);
        const std::string program = findProgram(name);
        if (program.empty()) {
            continue;
        }
        application.name = name;
        // The "%f" word makes hasFileFieldCode true and marks where expandExecArguments puts the
        // file.
        application.exec = {name, "%f"};
        application.executable = program;
        application.fallback = true;
        return true;
    }
    return false;
}

bool findRunningApplication(const std::string& document, const std::string& fallbackList,
                            DesktopApplication& application) {
    // The desktop's choice wins over the list. Whatever a failed lookup left in application is
    // reset when findFallbackEmulator starts.
    if (findDesktopApplication(document, application)) {
        return true;
    }
    return isSpectrumProgramFile(document) && findFallbackEmulator(fallbackList, application);
}

bool FindAssociatedExecutable(const std::string& document, std::string& executable) {
    DesktopApplication application;
    if (!findDesktopApplication(document, application)) {
        executable.clear();
        return false;
    }
    executable = application.executable;
    return true;
}

std::string findProgram(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    // A name with a slash is a path, checked as it stands and returned absolute; a bare name is
    // searched for in PATH.
    if (name.find('/') != std::string::npos) {
        const QFileInfo info(pathString(name));
        return info.isFile() && info.isExecutable() ? pathBytes(info.absoluteFilePath())
                                                    : std::string();
    }
    return pathBytes(QStandardPaths::findExecutable(pathString(name)));
}

// ---- Exec lines --------------------------------------------------------------------

bool splitExecLine(std::string_view value, std::vector<std::string>& words) {
    words.clear();
    // GLib's own key file reader undoes the string escapes.
    if (std::string_view(value).find_first_of("\n\r") != std::string_view::npos) {
        // A line break would end the Exec line below, and the rest would be read as further lines
        // of the key file.
        return false;
    }
    const std::string data = "[Desktop Entry]\nExec=" + std::string(value) + "\n";
    GKeyFile* file = g_key_file_new();
    std::string unescaped;
    bool read = g_key_file_load_from_data(file, data.data(), data.size(), G_KEY_FILE_NONE, nullptr);
    if (read) {
        // Null also comes back for an invalid escape, so read turns false and words stays empty.
        gchar* text = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        read = text != nullptr;
        unescaped = take(text);
    }
    g_key_file_free(file);
    // Two layers are undone in order: the key file's escapes first, then the shell-style quoting.
    return read && splitExecWords(unescaped, words);
}

bool splitExecWords(std::string_view value, std::vector<std::string>& words) {
    words.clear();
    // GLib needs a terminated string, which a string_view does not promise.
    const std::string text(value);
    gint count = 0;
    gchar** argv = nullptr;
    GError* error = nullptr;
    // Quotes and backslashes follow shell rules, but nothing is expanded: app --title "a b" %f
    // gives the four words app, --title, a b and %f. An unclosed quote gives false.
    if (!g_shell_parse_argv(text.c_str(), &count, &argv, &error)) {
        // GLib calls an empty or blank line an error; it is just no words.
        const bool blank = error != nullptr && error->code == G_SHELL_ERROR_EMPTY_STRING;
        g_clear_error(&error);
        // A blank line is a success with no words, so fromAppInfo tests for an empty list itself.
        return blank;
    }
    for (gint i = 0; i < count; ++i) {
        words.emplace_back(argv[i]);
    }
    g_strfreev(argv);
    return true;
}

bool hasFileFieldCode(const DesktopApplication& application) {
    // Word 0 is the program, so codes are looked for from word 1 on.
    for (std::size_t index = 1; index < application.exec.size(); ++index) {
        const std::string& word = application.exec[index];
        for (std::size_t i = 0; i + 1 < word.size(); ++i) {
            if (word[i] != '%') {
                continue;
            }
            // Stepping over the code keeps "%%f" from counting: the pair "%%" is consumed and the
            // "f" left is plain text.
            const char code = word[++i];
            if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> expandExecArguments(const DesktopApplication& application,
                                             const std::vector<std::string>& files) {
    // Used only for a code inside a longer word. With files a and b, "--open=%f" becomes the
    // single argument "--open=a b", while a lone "%f" becomes two arguments.
    std::string joinedFiles;
    for (const std::string& file : files) {
        if (!joinedFiles.empty()) {
            joinedFiles += ' ';
        }
        joinedFiles += file;
    }
    std::vector<std::string> arguments;
    for (std::size_t index = 1; index < application.exec.size(); ++index) {
        const std::string& word = application.exec[index];
        // A lone "%i" becomes two arguments, or none when there is no icon.
        if (word == "%i") {
            if (!application.icon.empty()) {
                arguments.emplace_back("--icon");
                arguments.push_back(application.icon);
            }
            continue;
        }
        if (word == "%f" || word == "%F" || word == "%u" || word == "%U") {
            // All four codes insert the files' text as given, with no conversion to URIs for "%u"
            // and "%U"; no files means no argument.
            arguments.insert(arguments.end(), files.begin(), files.end());
            continue;
        }
        std::string expanded;
        for (std::size_t i = 0; i < word.size(); ++i) {
            // A percent sign at the very end of a word has no code after it and is kept.
            if (word[i] != '%' || i + 1 == word.size()) {
                expanded += word[i];
                continue;
            }
            // The code is consumed with its percent sign, so "50%%" gives "50%" and "%%f" gives a
            // literal "%f".
            switch (word[++i]) {
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                expanded += joinedFiles;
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

std::vector<std::string> expandExecArguments(const DesktopApplication& application,
                                             const std::string& file) {
    // An empty name becomes an empty list, so a lone "%f" vanishes instead of passing an empty
    // argument.
    return expandExecArguments(application, file.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{file});
}
