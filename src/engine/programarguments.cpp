/*
 * Keeps the program's arguments and looks up the file argument or a named parameter in them.
 * GetParameter joins the list with blanks, notes where each parameter starts and treats the text
 * up to the next start as one field. The joining is repeated on each call, so a new list from
 * setProgramArguments takes effect at once; before the first one the list is empty.
 */
#include "engine/programarguments.h"

#include "engine/asciitext.h"
#include "engine/fieldlist.h"

namespace {

StringList& programArguments() {
    static StringList arguments;
    return arguments;
}

// A "/" opens a parameter when it starts the command text or follows a blank and
// a name and "=" come before any further "/". Folders here are written with "/"
// too, so this keeps "/home/user/games.ldb" a file name while "/SIZE=2" and
// "/DIR=/home/user" are parameters.
bool isParameterStart(std::string_view command, std::size_t position) {
    if (command[position] != '/' || (position > 0 && command[position - 1] != ' ')) {
        return false;
    }
    const std::size_t equals = command.find('=', position + 1);
    if (equals == std::string_view::npos || equals == position + 1) {
        return false;
    }
    // In "/home/user /SIZE=2" the first "/" is refused because more slashes come before the "=",
    // while the one before SIZE is accepted.
    return command.substr(position + 1, equals - position - 1).find('/') == std::string_view::npos;
}

} // namespace

void setProgramArguments(const std::vector<std::string>& arguments) {
    programArguments() = arguments;
}

bool GetParameter(std::string_view name, std::string& value) {
    const std::string command = JoinStringsChar(programArguments(), ' ');
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < command.size(); ++i) {
        if (isParameterStart(command, i)) {
            starts.push_back(i);
        }
    }

    if (name.empty()) {
        const std::size_t end = starts.empty() ? command.size() : starts.front();
        value = trimBlanks(std::string_view(command).substr(0, end));
        // One pair of surrounding quotes is removed. A lone quote is front and back at once and
        // gives an empty value.
        if (!value.empty() && value.front() == '"' && value.back() == '"') {
            value = value.size() < 2
                        ? std::string()
                        : trimBlanks(std::string_view(value).substr(1, value.size() - 2));
        }
        return true;
    }

    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t begin = starts[i] + 1;
        // A value may hold blanks, as it runs to the next start: "/DIR=/home/my games /SIZE=2"
        // gives "/home/my games".
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : command.size();
        const std::string_view field = std::string_view(command).substr(begin, end - begin);
        const std::size_t equals = field.find('=');
        // A field with a second "=" is passed over and the search goes on.
        if (equals == std::string_view::npos ||
            field.find('=', equals + 1) != std::string_view::npos) {
            continue;
        }
        if (sameTextAscii(trimBlanks(field.substr(0, equals)), name)) {
            value = trimBlanks(field.substr(equals + 1));
            return true;
        }
    }
    value.clear();
    return false;
}
