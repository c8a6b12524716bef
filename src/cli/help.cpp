// The help of shelvio-cli and of each of its commands, made from the command
// table (commands.h), and the step from a command's arguments to running it.

#include "cli/cli.h"
#include "cli/commands.h"

#include <string>
#include <string_view>
#include <vector>

namespace cli {

namespace {

// Lays out the help text and steps from a command's arguments to running it. helpLines cuts text
// at its newlines, synopsisLines wraps operands and options, and appendColumns sets descriptions
// in a column beside their labels. programUsage and commandUsage build the whole text from these
// and return it without printing. parseAndRun prints commandUsage when help was asked for, and
// otherwise calls the command's run function with the parsed line.
constexpr std::size_t kDescriptionColumn = 31;
constexpr std::size_t kLineWidth = 79;

// Returns at least one line: empty text gives one empty line, and a newline at the end gives an
// empty last one. synopsisLines drops the empty lines, while appendColumns needs that one line to
// print a label that has no description. The views point into text, which must outlive them.
std::vector<std::string_view> helpLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// "[--name VALUE]", with "..." for one that may be given again.
std::string optionSynopsis(const Option& option) {
    std::string text = "[--" + std::string(option.name);
    if (option.takesValue())
        text += ' ' + std::string(option.valueName);
    text += ']';
    if (option.repeatable)
        text += "...";
    return text;
}

// The operands and options of a command, wrapped at the line width; lines
// after the first start at indent.
std::vector<std::string> synopsisLines(const Command& command, std::size_t firstIndent,
                                       std::size_t indent) {
    std::vector<std::string> parts;
    for (std::string_view operand : helpLines(command.operands))
        if (!operand.empty())
            parts.emplace_back(operand);
    for (const Option& option : command.options)
        parts.push_back(optionSynopsis(option));
    std::vector<std::string> lines;
    std::string line;
    // Counts the columns used on the current line, including the lead that the caller puts before
    // the first line and that is not in line itself.
    std::size_t used = firstIndent;
    for (const std::string& part : parts) {
        // The 1 is the space before the part. With 70 columns used, a part of 8 ends at 79 and
        // stays, and one of 9 would reach 80 and wraps. Parts are not split, so one wider than the
        // line runs over.
        if (!line.empty() && used + 1 + part.size() > kLineWidth) {
            lines.push_back(line);
            line = std::string(indent, ' ');
            used = indent;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
            ++used;
        }
        line += part;
        used += part.size();
    }
    // Pushed even when there were no parts, so the result has at least one line and programUsage
    // can call back() on it.
    lines.push_back(line);
    return lines;
}

// Text lines, the first after label, all at the description column.
void appendColumns(std::string& text, std::string label, std::string_view description) {
    for (const std::string_view part : helpLines(description)) {
        // One space must remain between label and description. A label of 30 characters is padded
        // to 31 and shares the line; one of 31 gets a line of its own, and the description starts
        // below it.
        if (label.size() + 1 > kDescriptionColumn) {
            text += label + '\n';
            label.clear();
        }
        label.resize(kDescriptionColumn, ' ');
        text += label;
        text += part;
        text += '\n';
        label.clear();
    }
}

} // namespace

std::string programUsage() {
    std::string text = "Usage: shelvio-cli COMMAND [ARGUMENTS]\n"
                       "       shelvio-cli COMMAND --help\n\nCommands:\n";
    for (const Command& command : kCommands) {
        const std::string lead = "  " + std::string(command.name) + ' ';
        // The lead is two spaces, the name and a space, so the indent of name size + 3 puts
        // wrapped lines under the first operand.
        const std::vector<std::string> synopsis =
            synopsisLines(command, lead.size(), command.name.size() + 3);
        for (std::size_t i = 0; i + 1 < synopsis.size(); ++i)
            text += (i == 0 ? lead : std::string()) + synopsis[i] + '\n';
        // The last synopsis line shares its line with the description. If it is also the first,
        // the loop above wrote nothing and the lead has to be added here.
        appendColumns(text, (synopsis.size() == 1 ? lead : std::string()) + synopsis.back(),
                      command.description);
    }
    text += '\n';
    text += kPatternHelp;
    text += "\n"
            "An argument after \"--\" is never an option.\n"
            "Exit status: 0 success, 1 a bad or unreadable file (or a file that cannot be\n"
            "run, no running Shelvio, or output that cannot be written), 2 bad usage.\n";
    return text;
}

std::string commandUsage(const Command& command) {
    const std::string lead = "Usage: shelvio-cli " + std::string(command.name) + ' ';
    std::string text;
    const std::vector<std::string> synopsis = synopsisLines(command, lead.size(), lead.size());
    for (std::size_t i = 0; i < synopsis.size(); ++i)
        text += (i == 0 ? lead : std::string()) + synopsis[i] + '\n';
    text += '\n';
    for (const std::string_view line : helpLines(command.description)) {
        text += "  ";
        text += line;
        text += '\n';
    }
    text += "\nOptions:\n";
    for (const Option& option : command.options) {
        std::string label = "  --" + std::string(option.name);
        if (option.takesValue())
            label += ' ' + std::string(option.valueName);
        std::string description(option.description);
        if (!option.defaultValue.empty())
            description += " (default: " + std::string(option.defaultValue) + ")";
        // The newline makes appendColumns put this note on a line of its own in the description
        // column.
        if (option.repeatable)
            description += "\n(may be given more than once)";
        appendColumns(text, label, description);
    }
    appendColumns(text, "  -h, --help", "show this help");
    if (!command.details.empty()) {
        text += '\n';
        text += command.details;
    }
    text += "\nAn argument after \"--\" is never an option.\n";
    return text;
}

int parseAndRun(const Command& command, std::vector<std::string> arguments) {
    CommandLine line(std::string(command.name), std::move(arguments), command.options);
    if (!line.parse())
        return line.parseError();
    // Asked before run is called, because the commands check for missing operands there, and help
    // should not need a catalogue.
    if (line.helpAsked()) {
        writeOut(commandUsage(command));
        return kOk;
    }
    return command.run(line);
}

} // namespace cli
