/*
 * Gives the program its helpers for separator-delimited fields, string lists, ASCII comparison,
 * command-line parameters, settings defaults and file paths. The field functions count fields from
 * 1 and mostly share LocateField(), which in turn relies on FindSeparator(). Letter case is folded
 * for ASCII letters alone, so other bytes compare by value. The path functions report failure by
 * an empty string or false, using the error_code forms of the filesystem calls. GetParameter()
 * works on the arguments that SetProgramArguments() stored, so that call has to come first.
 */
#include "engine/velmora.h"

#include "engine/saferegistry.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ProgramDirectory;

namespace {

// Finds the next separator at or after from; npos when there is none. memchr is
// the fastest scan the C library offers, and these functions run once per cell.
std::size_t FindSeparator(std::string_view text, std::size_t from, char separator) {
    // Callers step one past a separator, which may be the end of the text. The check also keeps
    // memchr away from the null pointer of an empty view.
    if (from >= text.size()) {
        return std::string_view::npos;
    }
    const void* hit =
        std::memchr(text.data() + from, static_cast<unsigned char>(separator), text.size() - from);
    if (hit == nullptr) {
        return std::string_view::npos;
    }
    // The distance is taken from the start of the text, not from the offset where the scan began.
    return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// 0-based offset and length of field n; false when it does not exist.
bool LocateField(std::string_view text, int n, char separator, std::size_t& offset,
                 std::size_t& length) {
    // An empty text has no fields at all, not one empty field; FieldCount(), FindField() and
    // SplitFields() follow the same rule.
    if (n < 1 || text.empty()) {
        return false;
    }
    std::size_t begin = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t next = FindSeparator(text, begin, separator);
        if (next == std::string_view::npos) {
            return false;
        }
        begin = next + 1;
    }
    // After a trailing separator begin equals the text size, and the field exists with length 0.
    // In "ab;c;" field 2 has offset 3 and length 1, field 3 has offset 5 and length 0, and field 4
    // does not exist.
    const std::size_t end = FindSeparator(text, begin, separator);
    offset = begin;
    length = (end == std::string_view::npos ? text.size() : end) - begin;
    return true;
}

bool IsBlankOrControl(char c) {
    // The cast keeps bytes from 0x80 up, such as parts of UTF-8 characters, from being negative
    // and counting as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
    if (IsAsciiDigit(c)) {
        return c - '0';
    }
    const char upper = UpCaseChar(c);
    if (upper >= 'A' && upper <= 'F') {
        return upper - 'A' + 10;
    }
    return -1;
}

TStringList& ProgramArguments() {
    // Built on first use, so it is ready even when a static initialiser elsewhere asks for it.
    static TStringList arguments;
    return arguments;
}

// A "/" opens a parameter when it starts the command text or follows a blank and
// a name and "=" come before any further "/". Folders here are written with "/"
// too, so this keeps "/home/user/games.ldb" a file name while "/SIZE=2" and
// "/DIR=/home/user" are parameters.
bool IsParameterStart(std::string_view command, std::size_t position) {
    if (command[position] != '/' || (position > 0 && command[position - 1] != ' ')) {
        return false;
    }
    const std::size_t equals = command.find('=', position + 1);
    // A name is required, so "/=" opens nothing.
    if (equals == std::string_view::npos || equals == position + 1) {
        return false;
    }
    // In "/home/user/games.ldb /SIZE=2" the first "=" belongs to SIZE, and the text before it
    // holds further slashes, so the slash at position 0 is part of the file name.
    return command.substr(position + 1, equals - position - 1).find('/') == std::string_view::npos;
}

// ---- Paths -------------------------------------------------------------------

bool IsDirectory(const fs::path& path) {
    // The error_code form does not throw for a missing or unreadable path; such a path counts as
    // no directory. Symbolic links are followed.
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsNonDirectory(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Devices, pipes and sockets pass as well as regular files; what counts is that the entry
    // exists and is not a directory.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

// The name of the entry of folder that matches component: the component itself
// when it exists with that spelling, else the first name (in byte order) that
// equals it with ASCII letters folded. Empty when none matches.
std::string ResolveComponent(const std::string& folder, const std::string& component,
                             bool wantDirectory) {
    // An empty folder stands for the current directory.
    const fs::path base(folder.empty() ? std::string(".") : folder);
    const auto fits = [wantDirectory](const fs::path& path) {
        return wantDirectory ? IsDirectory(path) : IsNonDirectory(path);
    };
    if (fits(base / component)) {
        return component;
    }
    std::error_code error;
    fs::directory_iterator entries(base, error);
    if (error) {
        return {};
    }
    std::string best;
    while (entries != fs::directory_iterator()) {
        std::string name = entries->path().filename().string();
        // Directory order is unspecified, so the smallest name wins to keep the result stable: for
        // "GAMES" with both "Games" and "games" present, "Games" is chosen. The test that has to
        // query the file system comes last.
        if (SameTextAscii(name, component) && (best.empty() || name < best) &&
            fits(entries->path())) {
            best = std::move(name);
        }
        entries.increment(error);
        if (error) {
            // A listing that breaks off could have missed a better match, so the name found so far
            // is discarded.
            return {};
        }
    }
    return best;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // No separator is added to an empty folder, since that would turn a relative name into one
    // below the root.
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// The first directory of dir (which ends with a separator) turned into "...",
// the way the classic path-minimising routine walks towards the file name.
void CutFirstDirectory(std::string& dir) {
    // A lone separator is the last stage and goes away entirely, which lets the loop in
    // MinimizeName() come to an end.
    if (dir.size() == 1 && IsPathSeparator(dir[0])) {
        dir.clear();
        return;
    }
    std::string root;
    if (!dir.empty() && IsPathSeparator(dir[0])) {
        root = dir.substr(0, 1);
        dir.erase(0, 1);
    }
    // Dots from an earlier round are removed first, so that this round drops a real directory:
    // "/.../user/" becomes "user/" here and "/.../" at the end.
    if (dir.size() >= 4 && dir.compare(0, 3, "...") == 0 && IsPathSeparator(dir[3])) {
        dir.erase(0, 4);
    }
    const auto separator = std::find_if(dir.begin(), dir.end(), IsPathSeparator);
    if (separator != dir.end()) {
        // The new dots reuse the separator found in the path, so a path with backslashes keeps
        // them: "\a\b\" becomes "\...\b\".
        const char kept = *separator;
        dir.erase(dir.begin(), separator + 1);
        dir = "..." + std::string(1, kept) + dir;
    } else {
        dir.clear();
    }
    dir = root + dir;
}

bool IsPseudoFileSystem(const QByteArray& type) {
    static const std::set<QByteArray> pseudo = {
        "autofs",          "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",         "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",          "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
        "securityfs",      "selinuxfs",   "squashfs", "sysfs",    "tmpfs",   "tracefs",
        "fuse.gvfsd-fuse", "fuse.portal"};
    // The type must match a listed name exactly, including case.
    return pseudo.count(type) != 0;
}

} // namespace

// ---- Field lists -------------------------------------------------------------

int FieldCount(std::string_view text, char separator) {
    if (text.empty()) {
        return 0;
    }
    // There is one field more than there are separators, so "a;;b;" has four fields, two of them
    // empty.
    int count = 1;
    std::size_t from = 0;
    while ((from = FindSeparator(text, from, separator)) != std::string_view::npos) {
        ++count;
        ++from;
    }
    return count;
}

std::string GetField(std::string_view text, int n, char separator) {
    std::size_t offset = 0;
    std::size_t length = 0;
    // A missing field and an empty one both give an empty string; FieldPosition() tells them
    // apart.
    if (!LocateField(text, n, separator, offset, length)) {
        return {};
    }
    return std::string(text.substr(offset, length));
}

void FieldPosition(std::string_view text, int n, char separator, int& start, int& length) {
    std::size_t offset = 0;
    std::size_t size = 0;
    if (!LocateField(text, n, separator, offset, size)) {
        start = 0;
        length = 0;
        return;
    }
    // Positions are 1-based, so start is 0 just for a missing field. For field 2 of "ab;c" start
    // is 4 and length is 1, while an existing empty field has length 0 and a start above 0.
    start = static_cast<int>(offset) + 1;
    length = static_cast<int>(size);
}

int FieldLength(std::string_view text, int n, char separator) {
    int start = 0;
    int length = 0;
    FieldPosition(text, n, separator, start, length);
    return length;
}

// Replaces an existing field and does not append missing ones, so an empty text stays empty even
// for n = 1. A value that contains the separator changes the number of fields behind it.
bool SetField(std::string& text, int n, char separator, std::string_view value) {
    std::size_t offset = 0;
    std::size_t length = 0;
    if (!LocateField(text, n, separator, offset, length)) {
        return false;
    }
    text.replace(offset, length, value);
    return true;
}

// Works on a copy; when field n does not exist the result equals the input.
std::string WithField(std::string_view text, int n, char separator, std::string_view value) {
    std::string result(text);
    SetField(result, n, separator, value);
    return result;
}

bool FindField(std::string_view text, std::string_view value, int& index, bool caseSensitive,
               char separator) {
    if (text.empty()) {
        return false;
    }
    std::size_t begin = 0;
    for (int k = 1;; ++k) {
        const std::size_t end = FindSeparator(text, begin, separator);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        const std::string_view field = text.substr(begin, stop - begin);
        // An empty value matches the first empty field: in "a;;b" it is found at index 2. The
        // index is left untouched when nothing matches.
        if (caseSensitive ? field == value : SameTextAscii(field, value)) {
            index = k;
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        begin = end + 1;
    }
}

void RemoveEmptyFields(std::string& text, char separator) {
    // Collapsing each run of separators into one leaves the same text as deleting
    // one of two adjacent separators until no pair is left.
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == separator && !result.empty() && result.back() == separator) {
            continue;
        }
        result.push_back(c);
    }
    // After the collapse at most one separator is left at either end: ";;a;;b;" has become ";a;b;"
    // and ends as "a;b". The second check tests for empty again because a text of separators alone
    // is used up by the first.
    if (!result.empty() && result.front() == separator) {
        result.erase(0, 1);
    }
    if (!result.empty() && result.back() == separator) {
        result.pop_back();
    }
    text = std::move(result);
}

// ---- String lists ------------------------------------------------------------

std::size_t JoinedLength(const TStringList& list, std::size_t separatorLength) {
    if (list.empty()) {
        return 0;
    }
    // The subtraction needs the check above, since size() - 1 would wrap around for an empty list.
    std::size_t length = separatorLength * (list.size() - 1);
    for (const std::string& item : list) {
        length += item.size();
    }
    return length;
}

std::string JoinStrings(const TStringList& list, std::string_view separator) {
    const std::size_t length = JoinedLength(list, separator.size());
    std::string result;
    if (length == 0) {
        return result;
    }
    try {
        result.reserve(length);
    } catch (const std::exception&) {
        // A result too large to allocate is reported as an empty string, which callers cannot tell
        // from an empty list.
        return {};
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            result.append(separator);
        }
        result.append(list[i]);
    }
    return result;
}

std::string JoinStringsChar(const TStringList& list, char separator) {
    return JoinStrings(list, std::string_view(&separator, 1));
}

void SplitLines(TStringList& list, std::string_view text) {
    // The list is cleared before the text is read, so text must not point into one of its strings.
    list.clear();
    const std::size_t nul = text.find('\0');
    // The text ends at the first NUL, as a C string would.
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    std::size_t begin = 0;
    while (begin < text.size()) {
        // A carriage return ends a line, with or without a line feed after it; a line feed alone
        // stays inside the line. "a\r\nb\r" gives "a" and "b", without an empty line for the final
        // break.
        const std::size_t end = FindSeparator(text, begin, '\r');
        if (end == std::string_view::npos) {
            list.emplace_back(text.substr(begin));
            break;
        }
        list.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
        if (begin < text.size() && text[begin] == '\n') {
            ++begin;
        }
    }
}

// ---- Comparison --------------------------------------------------------------

char UpCaseChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCaseAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = UpCaseChar(c);
    }
    return result;
}

int CompareTextAscii(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Letters are folded to upper case, which decides where the characters between "Z" and "a"
        // sort: "_" (95) comes after "b", which counts as 66. The unsigned values place bytes from
        // 0x80 up behind ASCII.
        const int left = static_cast<unsigned char>(UpCaseChar(a[i]));
        const int right = static_cast<unsigned char>(UpCaseChar(b[i]));
        if (left != right) {
            return left - right;
        }
    }
    // With equal beginnings the shorter text comes first.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Compares plain byte values: "a" (97) sorts after "B" (66) here but before it in
// CompareTextAscii().
int CompareStrAscii(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int left = static_cast<unsigned char>(a[i]);
        const int right = static_cast<unsigned char>(b[i]);
        if (left != right) {
            return left - right;
        }
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    // Different lengths rule out a match without looking at the characters, as folding does not
    // change the length.
    return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

// ---- Other text functions ----------------------------------------------------

int StrToIntDefTrim(std::string_view text, int defaultValue) {
    const std::string trimmed = TrimBlanks(text);
    std::string_view rest(trimmed);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    // The sign comes before the base prefix, so "-$10" gives -16. The prefixes "$", "x" and "0x"
    // all select hexadecimal.
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    // A sign or prefix without digits is not a number.
    if (rest.empty()) {
        return defaultValue;
    }
    // The magnitude may reach 2^31 for a negative number only.
    const std::int64_t limit = negative ? std::int64_t(INT_MAX) + 1 : std::int64_t(INT_MAX);
    std::int64_t magnitude = 0;
    for (const char c : rest) {
        const int digit = base == 16 ? HexDigitValue(c) : (IsAsciiDigit(c) ? c - '0' : -1);
        if (digit < 0) {
            return defaultValue;
        }
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps the 64-bit magnitude far from overflow however long the
        // text is. "2147483648" yields the default, while "-2147483648" is accepted.
        if (magnitude > limit) {
            return defaultValue;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int LastPos(std::string_view substring, std::string_view text) {
    if (substring.empty() || text.empty()) {
        return 0;
    }
    const std::size_t position = text.rfind(substring);
    // The result is 1-based with 0 for no match: the last "/" in "a/b/c" is at 4.
    return position == std::string_view::npos ? 0 : static_cast<int>(position) + 1;
}

std::string IdentifierFromName(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    // Other characters are dropped, so "Disk 2-b" becomes "Disk_2b". Different names can give the
    // same identifier, and the result may be empty or start with a digit.
    for (const char c : name) {
        if (c == ' ') {
            result.push_back('_');
        } else if (IsAsciiLetter(c) || IsAsciiDigit(c)) {
            result.push_back(c);
        }
    }
    return result;
}

std::string TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlankOrControl(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlankOrControl(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

void SetProgramArguments(const std::vector<std::string>& arguments) {
    ProgramArguments() = arguments;
}

bool GetParameter(std::string_view name, std::string& value) {
    // Joining with blanks loses the borders between arguments, so a value may contain blanks: it
    // runs on to the next parameter start. "/DIR=/my files /SIZE=2" gives "/my files" for DIR.
    const std::string command = JoinStringsChar(ProgramArguments(), ' ');
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (IsParameterStart(command, i)) {
            starts.push_back(i);
        }
    }

    // An empty name asks for the text before the first parameter, usually a file name. This
    // succeeds even when that text is empty.
    if (name.empty()) {
        const std::size_t end = starts.empty() ? command.size() : starts.front();
        value = TrimBlanks(std::string_view(command).substr(0, end));
        if (!value.empty() && value.front() == '"' && value.back() == '"') {
            // A single quote character is both front and back; the length check keeps size() - 2
            // from wrapping around.
            value = value.size() < 2
                        ? std::string()
                        : TrimBlanks(std::string_view(value).substr(1, value.size() - 2));
        }
        return true;
    }

    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t begin = starts[i] + 1;
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : command.size();
        const std::string_view field = std::string_view(command).substr(begin, end - begin);
        const std::size_t equals = field.find('=');
        // A parameter counts when it has exactly one "=", and the first one whose name matches
        // wins.
        if (equals == std::string_view::npos ||
            field.find('=', equals + 1) != std::string_view::npos) {
            continue;
        }
        if (SameTextAscii(TrimBlanks(field.substr(0, equals)), name)) {
            value = TrimBlanks(field.substr(equals + 1));
            return true;
        }
    }
    value.clear();
    return false;
}

// ---- Settings ----------------------------------------------------------------

bool ReadBoolDefault(TSafeRegistry& registry, const std::string& name, bool defaultValue) {
    // The default replaces an absent value; a stored false is returned as false.
    return registry.ReadBool(name).value_or(defaultValue);
}

std::string ReadStringDefault(TSafeRegistry& registry, const std::string& name,
                              const std::string& defaultValue) {
    return registry.ReadString(name).value_or(defaultValue);
}

int ReadIntegerDefault(TSafeRegistry& registry, const std::string& name, int defaultValue) {
    return registry.ReadInteger(name).value_or(defaultValue);
}

// ---- File system -------------------------------------------------------------

void ClearReadOnly(const std::string& fileName) {
    std::error_code error;
    const fs::file_status status = fs::status(fileName, error);
    if (error || !fs::exists(status)) {
        return;
    }
    // Adds write permission for the owner alone and leaves the other bits as they are. A failure
    // is not reported, so callers find out when they try to write.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        fs::permissions(fileName, fs::perms::owner_write, fs::perm_options::add, error);
    }
}

bool GetFileSize64(const std::string& fileName, std::int64_t& size, bool clearReadOnly) {
    // Set first, so that size is 0 on each path that returns false.
    size = 0;
    if (clearReadOnly) {
        ClearReadOnly(fileName);
    }
    // Non-blocking, so that a named pipe cannot hold the caller up; only regular
    // files have a size worth reporting.
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) {
        return false;
    }
    struct stat info {};
    // Type and size are read from the open handle, so both describe the same file even if the name
    // is replaced meanwhile.
    const bool known = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
    ::close(handle);
    if (!known) {
        return false;
    }
    size = static_cast<std::int64_t>(info.st_size);
    return true;
}

std::string ShortFileName(const std::string& fileName) {
    std::error_code error;
    if (fileName.empty() || !fs::exists(fileName, error)) {
        return {};
    }
    // There is no separate short form here: an existing name comes back unchanged.
    return fileName;
}

std::string ShortDirectoryName(const std::string& directory) {
    std::error_code error;
    if (directory.empty() || !fs::exists(directory, error)) {
        return {};
    }
    return directory;
}

std::string LongDirectoryName(const std::string& directory) {
    std::string_view rest(directory);
    // For an absolute path the part before the first slash is empty and is skipped below, so the
    // root has to be put into the result here.
    const bool absolute = !rest.empty() && rest.front() == '/';
    std::string result = absolute ? "/" : "";
    bool any = absolute;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Doubled and trailing slashes produce empty components; "/home//user/" becomes
        // "/home/user".
        if (component.empty()) {
            continue;
        }
        std::string resolved = component;
        // The dot entries are kept as written, not looked up or folded away.
        if (component != "." && component != "..") {
            // The folder passed in is already resolved, so a wrong spelling is corrected level by
            // level from the left. One component without a match fails the whole path.
            resolved = ResolveComponent(result, component, true);
            if (resolved.empty()) {
                return {};
            }
        }
        result = JoinPath(result, resolved);
        any = true;
    }
    // An empty input has no component and fails here. The directory test covers a path that ends
    // in a dot entry, which skipped the lookup.
    if (!any || !IsDirectory(result)) {
        return {};
    }
    return result;
}

std::string LongFileName(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    std::string folder;
    if (slash != std::string::npos) {
        // The slash is kept in the folder part, so "/x" is looked up in "/" and not in an empty
        // folder, which would mean the current directory.
        folder = LongDirectoryName(fileName.substr(0, slash + 1));
        if (folder.empty()) {
            return {};
        }
    }
    const std::string resolved = ResolveComponent(folder, name, false);
    if (resolved.empty()) {
        return {};
    }
    return JoinPath(folder, resolved);
}

std::string StripTrailingBackslashes(std::string_view path) {
    std::size_t end = path.size();
    // Removes slashes as well as backslashes, and a path made up of separators alone becomes
    // empty, so the root "/" is lost.
    while (end > 0 && IsPathSeparator(path[end - 1])) {
        --end;
    }
    return std::string(path.substr(0, end));
}

std::string TempDirectory() {
    std::string result = QFile::encodeName(QDir::tempPath()).toStdString();
    // Callers can append a file name directly, as the result ends with exactly the separator they
    // need.
    if (result.empty() || result.back() != '/') {
        result.push_back('/');
    }
    return result;
}

std::vector<std::string> AvailableDrives() {
    std::vector<std::string> drives;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (!volume.isValid() || !volume.isReady() || IsPseudoFileSystem(volume.fileSystemType())) {
            continue;
        }
        std::string root = QFile::encodeName(volume.rootPath()).toStdString();
        // A mount point can be listed more than once when file systems are mounted over each
        // other; the first entry stays and the order is kept.
        if (std::find(drives.begin(), drives.end(), root) == drives.end()) {
            drives.push_back(std::move(root));
        }
    }
    return drives;
}

std::string ShortenPathForDisplay(std::string_view path, const TTextWidth& textWidth, int width) {
    if (!path.empty() && IsPathSeparator(path.back())) {
        const char kept = path.back();
        // Without its trailing separator the last folder takes the place of the file name, which
        // MinimizeName() does not cut. The path "/" is left as it is.
        return MinimizeName(path.substr(0, path.size() - 1), textWidth, width) + kept;
    }
    return MinimizeName(path, textWidth, width);
}

std::string MinimizeName(std::string_view path, const TTextWidth& textWidth, int width) {
    std::string result(path);
    const auto lastSeparator = std::find_if(result.rbegin(), result.rend(), IsPathSeparator);
    // The distance to rend() counts the characters up to and including the last separator: 3 for
    // "/a/b", and 0 without a separator, which makes the whole path the name.
    const std::size_t nameStart = static_cast<std::size_t>(result.rend() - lastSeparator);
    std::string dir = result.substr(0, nameStart);
    const std::string name = result.substr(nameStart);
    std::string drive;
    if (dir.size() >= 2 && IsAsciiLetter(dir[0]) && dir[1] == ':') {
        drive = dir.substr(0, 2);
        dir.erase(0, 2);
    }
    // Each round shortens the directory part until the text fits or just the name is left, which
    // may still be too wide. "/home/user/games.ldb" goes through "/.../user/games.ldb",
    // "/.../games.ldb" and ".../games.ldb" to "games.ldb".
    while ((!dir.empty() || !drive.empty()) && textWidth(result) > width) {
        if (dir.size() == 5 && IsPathSeparator(dir[0]) && dir.compare(1, 3, "...") == 0 &&
            IsPathSeparator(dir[4])) {
            // "\...\" after the drive: the drive goes, the dots stay.
            drive.clear();
            dir = dir.substr(1);
        } else if (dir.empty()) {
            drive.clear();
        } else {
            CutFirstDirectory(dir);
        }
        result = drive + dir + name;
    }
    return result;
}

std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // The rest after the last separator is a field even when it is empty, so "a;;b;" gives
        // "a", "", "b" and "", as many as FieldCount() reports.
        if (end == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}
