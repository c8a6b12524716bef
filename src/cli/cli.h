#pragma once
// What every shelvio-cli command shares: exit statuses, error messages, standard
// output that notices when it cannot be written, and one option parser.

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Catalogue;
class CatalogueDocument;
struct MergeResult;

namespace cli {

// The exit statuses of every command.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;   // a bad or unreadable file, output that cannot be written
inline constexpr int kBadUsage = 2; // unknown command or option, missing or extra arguments

// "shelvio-cli: MESSAGE" and a pointer to --help on stderr; returns kBadUsage.
int usageError(std::string_view message);
// "shelvio-cli: FILE: MESSAGE" on stderr; returns kFailed.
int fileError(std::string_view file, std::string_view message);
// "shelvio-cli: MESSAGE" on stderr; returns kFailed.
int failure(std::string_view message);

// Empty when path names a regular file (or a link to one) or nothing at all, so that
// the reader reports a missing file in its own words; otherwise why it is refused.
// Nothing is opened, so a FIFO without a writer cannot block.
std::string notRegularFileReason(const std::string& path);

// Loads a catalogue, refused before opening when it is no regular file; false
// with the message shown and status set to kFailed when it cannot be loaded.
// The cells stay in a mapping of the file; should another program cut the file
// short meanwhile, the command ends with kFailed and a message.
bool loadCatalogue(const std::string& file, Catalogue& catalogue, int& status);
// The same for a catalogue document that a command changes and saves: kOk, or
// kFailed with the message shown (document.cpp).
int openDocument(CatalogueDocument& document, const std::string& file);
// Saves the document to its file (the old file becomes the ".bak"): kOk, or
// kFailed with the message shown.
int saveDocument(CatalogueDocument& document);
// Saves the document after an import and prints "N new, N updated, N
// unchanged, N locked" (document.cpp).
int saveAndSummarise(CatalogueDocument& document, const MergeResult& result);
// The usage error of a command that takes a catalogue and one source (what
// names it: "text file", "source folder"); empty when operands are just that.
std::string catalogueAndSourceError(const std::vector<std::string>& operands,
                                    std::string_view what);

// Writes to standard output; a failure is remembered for outputFailure().
void writeOut(std::string_view text);
// Flushes standard output; the reason when anything written could not be, else empty.
std::string outputFailure();
// A command's exit status with output problems taken into account: a success
// whose output could not be written becomes kFailed, with the reason shown.
int finish(int status);

// Buffered standard output: tables of 100,000 lines are written in large pieces
// from one buffer that is allocated once.
class Output final {
public:
    Output() : m_data(new char[kCapacity + kSlack]) {}
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void append(std::string_view text) {
        if (text.size() > kCapacity - m_used) {
            appendLong(text);
            return;
        }
        std::memcpy(m_data.get() + m_used, text.data(), text.size());
        m_used += text.size();
    }
    void append(char c) {
        if (m_used == kCapacity)
            flush();
        m_data[m_used++] = c;
    }
    // A table cell: TAB, CR, LF and backslash are written as \t, \r, \n and \\.
    void appendEscaped(std::string_view cell);
    void flush();

private:
    static constexpr std::size_t kCapacity = std::size_t(1) << 18;
    // Room past the end for the whole 16-byte pieces a cell is copied in.
    static constexpr std::size_t kSlack = 16;
    void appendLong(std::string_view text);
    void appendEscapedBytes(std::string_view cell);

    std::unique_ptr<char[]> m_data;
    std::size_t m_used = 0;
};

// An option of a command, given as "--name" or "-name". One that takes a value
// (it has a valueName) reads it after "=" or from the next argument, and may
// have a default that stands when the option is not given; a repeatable one may
// be given more than once, each value kept.
struct Option {
    std::string_view name;
    std::string_view description;
    std::string_view valueName = {};
    std::string_view defaultValue = {};
    bool repeatable = false;

    constexpr bool takesValue() const { return !valueName.empty(); }
};

// One command's arguments, read against the command's options. Arguments are
// bytes and stay bytes. "--" ends the options; a lone "-" and every other
// argument not starting with "-" is an operand. "--help" or "-h" before "--"
// asks for the command's help, unless the command has an option of that name.
class CommandLine final {
public:
    CommandLine(std::string command, std::vector<std::string> arguments,
                std::span<const Option> options = {});

    const std::string& command() const { return m_command; }
    const std::vector<std::string>& arguments() const { return m_arguments; }
    std::span<const Option> options() const { return m_options; }

    // False on an unknown option or a missing or unexpected value; parseError()
    // then reports it.
    bool parse();
    int parseError() const;
    // Whether the arguments asked for the command's help.
    bool helpAsked() const { return m_helpAsked; }

    bool isSet(const Option& option) const;
    // The last value given, else the default.
    std::string value(const Option& option) const;
    // Every value of an option given more than once, in order; else the default
    // (when there is one).
    std::vector<std::string> values(const Option& option) const;
    std::vector<std::string> operands() const { return m_operands; }

private:
    struct Found {
        bool set = false;
        std::vector<std::string> values;
    };
    // The index of the option of that name in m_options, or -1.
    int indexOf(std::string_view name) const;

    std::string m_command;
    std::vector<std::string> m_arguments;
    std::span<const Option> m_options;
    std::vector<Found> m_found; // one per option
    std::vector<std::string> m_operands;
    std::vector<std::string> m_unknown;
    std::string m_error;
    bool m_helpAsked = false;
};

} // namespace cli
