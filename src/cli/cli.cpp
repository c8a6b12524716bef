/*
 * Gives the commands their common ground: option parsing, error messages with exit statuses,
 * catalogue loading and buffered output. A CommandLine must be parsed before its options are asked
 * for; until then isSet is false and values gives defaults. Text collected in Output passes
 * through writeOut, which notes the first write error in g_outputErrno. finish flushes standard
 * output and turns such an error into a failing status, so it has to come after the last output.
 * loadCatalogue sets up the SIGBUS handler before it maps the file.
 */
#include "cli/cli.h"

#include "catalogue/databasefile.h"
#include "engine/bytepieces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

// Zero means no failure so far. Only the first error is kept, as later ones may just follow from
// it.
int g_outputErrno = 0;

// The message for a catalogue cut short by another program while this one
// reads it through its mapping (SIGBUS); made before the load, written by the
// signal handler with async-signal-safe calls only.
char g_mappedFileMessage[512];
std::size_t g_mappedFileMessageLength = 0;

// Must not return, because the faulting read would be repeated. _exit leaves without flushing
// stdio, whose state may be inconsistent at the moment of the signal.
extern "C" void mappedFileChanged(int /*signal*/) {
    if (::write(STDERR_FILENO, g_mappedFileMessage, g_mappedFileMessageLength) < 0) {
        // nothing more can be said
    }
    ::_exit(kFailed);
}

void watchMappedFile(const std::string& file) {
    const std::string message =
        "shelvio-cli: " + file + ": the file was cut short by another program while it was read\n";
    // A long path cuts the message to the buffer's size. No closing zero is needed, since write is
    // given the length. Text and length are complete before the handler is installed.
    g_mappedFileMessageLength = std::min(message.size(), sizeof g_mappedFileMessage);
    std::memcpy(g_mappedFileMessage, message.data(), g_mappedFileMessageLength);
    struct sigaction action {};
    action.sa_handler = mappedFileChanged;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

} // namespace

// Precision-limited formats are used because a string_view need not end in a zero byte. Returning
// the status lets a command report and leave in one statement.
int usageError(std::string_view message) {
    std::fprintf(stderr, "shelvio-cli: %.*s\nTry 'shelvio-cli --help'.\n",
                 static_cast<int>(message.size()), message.data());
    return kBadUsage;
}

int fileError(std::string_view file, std::string_view message) {
    std::fprintf(stderr, "shelvio-cli: %.*s: %.*s\n", static_cast<int>(file.size()), file.data(),
                 static_cast<int>(message.size()), message.data());
    return kFailed;
}

int failure(std::string_view message) {
    std::fprintf(stderr, "shelvio-cli: %.*s\n", static_cast<int>(message.size()), message.data());
    return kFailed;
}

// Expects exactly a catalogue and one source. With what as "folder", one operand gives "missing
// folder" and three give "one folder at a time".
std::string catalogueAndSourceError(const std::vector<std::string>& operands,
                                    std::string_view what) {
    if (operands.empty())
        return "missing catalogue file";
    if (operands.size() < 2)
        return "missing " + std::string(what);
    if (operands.size() > 2)
        return "one " + std::string(what) + " at a time";
    return {};
}

// stat follows links, so a link to a regular file passes. A path that cannot be examined gives no
// reason either; opening it later reports the real error.
std::string notRegularFileReason(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return "is a folder, not a file";
    return "is not a regular file";
}

// On failure the message is already printed and status holds the exit code; on success status is
// left untouched.
bool loadCatalogue(const std::string& file, Catalogue& catalogue, int& status) {
    std::string error = notRegularFileReason(file);
    if (error.empty()) {
        // The command ends with the catalogue: its cells can stay in the file's pages.
        watchMappedFile(file);
        const Result<void> loaded = loadDatabaseFile(file, catalogue, CatalogueAccess::Mapped);
        if (loaded)
            return true;
        error = loaded.errorString();
    }
    status = fileError(file, error);
    return false;
}

void writeOut(std::string_view text) {
    if (text.empty())
        return;
    // errno may be 0 after a short write; EIO then stands in, so that the failure is still
    // recorded as nonzero.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && g_outputErrno == 0)
        g_outputErrno = errno != 0 ? errno : EIO;
}

std::string outputFailure() {
    // Standard output is buffered, so an error such as a full disk may show only at this flush.
    // The ferror test below also catches failed writes that did not go through writeOut.
    if (std::fflush(stdout) != 0 && g_outputErrno == 0)
        g_outputErrno = errno != 0 ? errno : EIO;
    if (g_outputErrno == 0 && std::ferror(stdout))
        g_outputErrno = EIO;
    if (g_outputErrno == 0)
        return {};
    return std::string("cannot write the output: ") + std::strerror(g_outputErrno);
}

int finish(int status) {
    const std::string problem = outputFailure();
    if (problem.empty())
        return status;
    failure(problem);
    // A status that already tells of a failure is kept; only kOk is replaced.
    return status == kOk ? kFailed : status;
}

void Output::appendLong(std::string_view text) {
    // Earlier text has to leave first to keep the order. Text of kCapacity bytes or more then
    // bypasses the buffer; anything shorter fits the emptied one.
    flush();
    if (text.size() >= kCapacity) {
        writeOut(text);
        return;
    }
    std::memcpy(m_data.get(), text.data(), text.size());
    m_used = text.size();
}

namespace {

// The bytes a cell cannot hold as they are in a line of tab-separated text.
struct EscapeTable {
    // Zero means the byte is copied as it is; any other entry is the character to write after a
    // backslash.
    char escape[256] = {};
    constexpr EscapeTable() {
        escape[static_cast<unsigned char>('\t')] = 't';
        escape[static_cast<unsigned char>('\r')] = 'r';
        escape[static_cast<unsigned char>('\n')] = 'n';
        escape[static_cast<unsigned char>('\\')] = '\\';
    }
};
constexpr EscapeTable kEscapes;

} // namespace

#if SHELVIO_BYTE_PIECES
// Cells are read and copied in 16-byte pieces (the last one filled up with
// zeros); the buffer's slack takes the stores past the end.
void Output::appendEscaped(std::string_view cell) {
    const std::size_t size = cell.size();
    if (size == 0)
        return;
    if (size <= kCapacity - m_used) {
        const char* in = cell.data();
        char* out = m_data.get() + m_used;
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i backslash = _mm_set1_epi8('\\');
        std::size_t i = 0;
        for (; i < size; i += 16) {
            const __m128i bytes = loadPiece(in + i, size - i);
            // The piece is stored before it is examined. Bytes from a hit onwards do no harm,
            // because m_used advances only up to the hit and they are overwritten.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, cr)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, backslash)));
            // The mask has one bit for each byte, so its lowest set bit is the first hit. For
            // "ab", a tab and "cd", bit 2 is set: two bytes are kept, and the rest, from the tab
            // on, goes to appendEscapedBytes.
            if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
                const std::size_t at =
                    i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
                if (at < size) {
                    i = at;
                    break;
                }
            }
        }
        // A hit leaves i below size, so reaching size means that the cell was copied whole.
        if (i >= size) {
            m_used += size;
            return;
        }
        m_used += i;
        cell.remove_prefix(i);
    }
    appendEscapedBytes(cell);
}
#else
void Output::appendEscaped(std::string_view cell) {
    appendEscapedBytes(cell);
}
#endif

void Output::appendEscapedBytes(std::string_view cell) {
    for (const char c : cell) {
        const char escape = kEscapes.escape[static_cast<unsigned char>(c)];
        if (escape != 0) {
            append('\\');
            append(escape);
        } else {
            append(c);
        }
    }
}

void Output::flush() {
    writeOut(std::string_view(m_data.get(), m_used));
    m_used = 0;
}

// The option list is only a span, so the array behind it must outlive this object.
CommandLine::CommandLine(std::string command, std::vector<std::string> arguments,
                         std::span<const Option> options)
    : m_command(std::move(command)), m_arguments(std::move(arguments)), m_options(options) {}

int CommandLine::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool CommandLine::parse() {
    // All results are reset first, so parsing again does not add to an earlier outcome.
    m_found.assign(m_options.size(), Found{});
    m_operands.clear();
    m_unknown.clear();
    m_error.clear();
    m_helpAsked = false;
    bool ok = true;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        const std::string& argument = m_arguments[i];
        // A lone "-" is too short to be an option and counts as an operand, which is how extract
        // receives it for standard output.
        if (operandsOnly || argument.size() < 2 || argument.front() != '-') {
            m_operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            operandsOnly = true;
            continue;
        }
        // "--name", "-name", either with "=value".
        const std::size_t start = argument[1] == '-' ? 2 : 1;
        // "--table=games" has start 2 and assign 7, so the name is the five characters "table".
        // Without an equals sign assign is npos, and the name runs to the end.
        const std::size_t assign = argument.find('=', start);
        const std::string name = argument.substr(start, assign - start);
        const int index = indexOf(name);
        // Help is recognised only when the command has no option of that name itself.
        if (index < 0 && (name == "help" || name == "h") && assign == std::string::npos) {
            m_helpAsked = true;
            continue;
        }
        if (index < 0) {
            m_unknown.push_back(name);
            ok = false;
            continue;
        }
        Found& found = m_found[static_cast<std::size_t>(index)];
        found.set = true;
        if (m_options[static_cast<std::size_t>(index)].takesValue()) {
            if (assign != std::string::npos) {
                found.values.push_back(argument.substr(assign + 1));
            } else if (i + 1 < m_arguments.size()) {
                // The next argument is taken as the value even when it starts with a dash, and the
                // loop skips it.
                found.values.push_back(m_arguments[++i]);
            } else {
                m_error = "missing value after '" + argument + "'";
                return false;
            }
        } else if (assign != std::string::npos && m_error.empty()) {
            // Parsing goes on after this error and after unknown options, but stops at once when a
            // value is missing.
            m_error = "unexpected value after '" + argument.substr(0, assign) + "'";
            ok = false;
        }
    }
    return ok;
}

// Meant for use after parse returned false. Unknown options take precedence over m_error, and only
// the first is named.
int CommandLine::parseError() const {
    if (!m_unknown.empty()) {
        const std::string& name = m_unknown.front();
        return usageError(m_command + ": unknown option " + (name.size() == 1 ? "-" : "--") + name);
    }
    return usageError(m_command + ": " + m_error);
}

bool CommandLine::isSet(const Option& option) const {
    const int index = indexOf(option.name);
    return index >= 0 && static_cast<std::size_t>(index) < m_found.size() &&
           m_found[static_cast<std::size_t>(index)].set;
}

std::string CommandLine::value(const Option& option) const {
    // When an option is repeated, the last value wins.
    const std::vector<std::string> given = values(option);
    return given.empty() ? std::string() : given.back();
}

std::vector<std::string> CommandLine::values(const Option& option) const {
    const int index = indexOf(option.name);
    // A value given as empty, as in "--name=", still counts as given and keeps the default from
    // being used. The default itself does not make isSet true.
    if (index >= 0 && static_cast<std::size_t>(index) < m_found.size() &&
        !m_found[static_cast<std::size_t>(index)].values.empty())
        return m_found[static_cast<std::size_t>(index)].values;
    if (option.defaultValue.empty())
        return {};
    return {std::string(option.defaultValue)};
}

} // namespace cli
