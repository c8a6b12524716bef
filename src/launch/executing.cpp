/*
 * Turns the text fields of an association into a running process. The work goes in steps that
 * callers combine: placeholder values are computed from the two paths and put into a text, the
 * text is split into arguments, and the resulting command is handed to QProcess as a list.
 * Substitution and splitting do not know of each other. A path with blanks put into a text before
 * the split therefore stays one argument only where the text has quotes around the placeholder:
 * -tape [DestLongFile] with "my game.tzx" splits into three arguments.
 */
#include "launch/executing.h"

#include "engine/textcodec.h"
#include "engine/velmora.h"

#include <QProcess>
#include <QStringList>

// The index carries the meaning: 8 for the destination, plus 4 for the long form, plus 0 to 3 for
// file, directory, path and full path. [DestLongDir] is 8 + 4 + 1 = 13. placeholderValues,
// kApplicationPlaceholders and the form's variable menu all count on this order.
const std::array<const char*, kPlaceholderCount> kPlaceholders = {
    "[AppShortFile]",  "[AppShortDir]",  "[AppShortPath]",  "[AppShortFilePath]",
    "[AppLongFile]",   "[AppLongDir]",   "[AppLongPath]",   "[AppLongFilePath]",
    "[DestShortFile]", "[DestShortDir]", "[DestShortPath]", "[DestShortFilePath]",
    "[DestLongFile]",  "[DestLongDir]",  "[DestLongPath]",  "[DestLongFilePath]",
};

namespace {

// The application's entries fill indexes 0 to 7 of kPlaceholders, so a lower index than this means
// an application placeholder.
constexpr int kApplicationPlaceholders = 8;

// The placeholder that begins at position in text (any letter case); -1 when none.
int placeholderAt(std::string_view text, std::size_t position) {
    // Needs position < text.size(), which the loops of both callers ensure; the subtraction below
    // relies on it too.
    if (text[position] != '[') {
        return -1;
    }
    for (int i = 0; i < kPlaceholderCount; ++i) {
        const std::string_view placeholder = kPlaceholders[static_cast<std::size_t>(i)];
        // The length check keeps a cut-off name at the end of the text from matching. Every name
        // ends in "]", so none is the beginning of another and the search order does not affect
        // the result.
        if (text.size() - position >= placeholder.size() &&
            sameTextAscii(text.substr(position, placeholder.size()), placeholder)) {
            return i;
        }
    }
    return -1;
}

// Fills four neighbouring values from index first on, in the part order of kPlaceholders.
void putParts(std::array<std::string, kPlaceholderCount>& values, int first,
              const PathParts& parts) {
    const auto at = [&](int offset) -> std::string& {
        return values[static_cast<std::size_t>(first + offset)];
    };
    at(0) = parts.file;
    at(1) = parts.dir;
    at(2) = parts.path;
    at(3) = parts.filePath;
}

// An empty argument needs quotes as well, or it would vanish when the text is split again. A
// backslash needs none, as the split treats it as an ordinary character.
bool needsQuotes(std::string_view argument) {
    return argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos;
}

} // namespace

// ---- Placeholders --------------------------------------------------------------

PathParts splitPathParts(const std::string& fullPath) {
    PathParts parts;
    parts.filePath = fullPath;
    const std::size_t slash = fullPath.rfind('/');
    if (slash == std::string::npos) {
        parts.file = fullPath;
        return parts;
    }
    parts.file = fullPath.substr(slash + 1);
    parts.dir = slash == 0 ? std::string("/") : fullPath.substr(0, slash);
    // Slashes at the end are taken off before one is added, so the root folder gives "/" and not
    // "//", and "/a//b.tap" gives the folder "/a/" and the path "/a/".
    std::string stripped = parts.dir;
    while (!stripped.empty() && stripped.back() == '/') {
        stripped.pop_back();
    }
    parts.path = stripped + "/";
    return parts;
}

std::array<std::string, kPlaceholderCount> placeholderValues(const std::string& application,
                                                             const std::string& destination) {
    // The start indexes 0, 4, 8 and 12 follow the groups of kPlaceholders. An empty short name
    // leaves all four parts of its group empty.
    std::array<std::string, kPlaceholderCount> values;
    putParts(values, 0, splitPathParts(ShortFileName(application)));
    putParts(values, 4, splitPathParts(application));
    putParts(values, 8, splitPathParts(ShortFileName(destination)));
    putParts(values, 12, splitPathParts(destination));
    return values;
}

std::string substitutePlaceholderValues(std::string_view text,
                                        const std::array<std::string, kPlaceholderCount>& values) {
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const int found = placeholderAt(text, position);
        // A "[" that begins no known placeholder is copied like any other character.
        if (found < 0) {
            result += text[position++];
            continue;
        }
        result += values[static_cast<std::size_t>(found)];
        // Moves on by the length of the placeholder, not of its value, so reading goes on right
        // behind the "]".
        position += std::string_view(kPlaceholders[static_cast<std::size_t>(found)]).size();
    }
    return result;
}

void SubstitutePlaceholders(std::string& text, const std::string& application,
                            const std::string& destination) {
    text = substitutePlaceholderValues(text, placeholderValues(application, destination));
}

bool usesApplicationPlaceholder(std::string_view text) {
    for (std::size_t position = 0; position < text.size(); ++position) {
        const int found = placeholderAt(text, position);
        if (found >= 0 && found < kApplicationPlaceholders) {
            return true;
        }
    }
    return false;
}

// ---- Arguments -----------------------------------------------------------------

std::vector<std::string> splitParameters(std::string_view text) {
    std::vector<std::string> arguments;
    std::string argument;
    // Kept apart from argument.empty() so that a pair of quotes with nothing inside still yields
    // an empty argument.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                argument += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // The second quote of the pair is skipped, and the quoted part stays open.
                argument += '"';
                ++i;
            } else {
                // Closing a quote does not end the argument: a"b c"d becomes the one argument ab
                // cd.
                quoted = false;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArgument) {
                arguments.push_back(std::move(argument));
                // A moved-from string has no guaranteed content, so it is cleared before the next
                // argument is collected.
                argument.clear();
                inArgument = false;
            }
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    // The last argument has no blank after it to end it; this also takes in one whose quote was
    // left open.
    if (inArgument) {
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string quoteParameter(std::string_view argument) {
    if (!needsQuotes(argument)) {
        return std::string(argument);
    }
    // Doubles each inner quote, the form splitParameters reads back as one: a"b becomes "a""b".
    std::string quoted = "\"";
    for (const char c : argument) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

std::string joinParameters(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        // An empty first argument has already written its two quotes, so testing the text is
        // enough to place the blank.
        if (!text.empty()) {
            text += ' ';
        }
        text += quoteParameter(argument);
    }
    return text;
}

// ---- Starting ------------------------------------------------------------------

std::string commandText(const ProcessCommand& command) {
    std::string text = quoteParameter(command.program);
    const std::string parameters = joinParameters(command.arguments);
    if (!parameters.empty()) {
        text += ' ';
        text += parameters;
    }
    return text;
}

bool startCommand(const ProcessCommand& command, std::string& error) {
    error.clear();
    if (command.program.empty()) {
        error = "No application to start";
        return false;
    }
    QStringList arguments;
    arguments.reserve(static_cast<qsizetype>(command.arguments.size()));
    for (const std::string& argument : command.arguments) {
        arguments.append(utf8String(argument));
    }
    QProcess process;
    process.setProgram(utf8String(command.program));
    process.setArguments(arguments);
    if (!command.directory.empty()) {
        process.setWorkingDirectory(utf8String(command.directory));
    }
    // The child is on its own from here: it outlives this process and its
    // streams are not ours.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Success means that the process was started; how the program ends later is not seen here.
    if (!process.startDetached(&pid)) {
        error = "Cannot start " + command.program;
        const std::string reason = utf8Bytes(process.errorString());
        if (!reason.empty()) {
            error += ": " + reason;
        }
        return false;
    }
    return true;
}

bool startApplication(const std::string& application, const std::string& parameters,
                      const std::string& startDirectory, std::string& error) {
    return startCommand(ProcessCommand{application, splitParameters(parameters), startDirectory},
                        error);
}
