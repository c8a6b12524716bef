// shelvio-cli: the catalogue from the command line. The commands and their help
// lines are in commands.h; this file finds the command, prints --help and makes
// sure that output which could not be written ends in a failure.

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/textprogress.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDescriptionColumn = 31;

std::vector<std::string_view> helpLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The synopsis lines of a command; its description starts on the last of them when
// there is room, else on a line of its own, always at the same column.
std::string commandHelp(const cli::Command& command) {
    const std::vector<std::string_view> synopsis = helpLines(command.synopsis);
    const std::vector<std::string_view> description = helpLines(command.description);
    std::string text;
    std::string line;
    for (std::size_t i = 0; i < synopsis.size(); ++i) {
        if (!line.empty())
            text += line + '\n';
        line = i == 0 ? "  " + std::string(command.name) + ' '
                      : std::string(command.name.size() + 3, ' ');
        line += synopsis[i];
    }
    for (const std::string_view part : description) {
        if (line.size() + 1 > kDescriptionColumn) {
            text += line + '\n';
            line.clear();
        }
        line.resize(kDescriptionColumn, ' ');
        line += part;
        text += line + '\n';
        line.clear();
    }
    return text;
}

std::string usage() {
    std::string text = "Usage: shelvio-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const cli::Command& command : cli::kCommands)
        text += commandHelp(command);
    text += "\n"
            "Values of search are wildcard patterns unless --exact is given:\n"
            "  ? any character   # digit   & letter   % letter or digit   $ hex digit\n"
            "  = dash or underscore   * any run   /# /& /% /$ /= runs of that class\n"
            "  \\ makes the next special character literal.\n"
            "A line matches when any value matches; with --all, when every value does.\n"
            "Cells of the games table's \"Directory\" column are compared by folder path.\n"
            "\n"
            "Exit status: 0 success, 1 a bad or unreadable file (or a file that cannot be\n"
            "run, no running Shelvio, or output that cannot be written), 2 bad usage.\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    TextProgress progress; // long operations draw a bar on a terminal
    setProgress(&progress);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return cli::usageError("missing command");
    const std::string name = args.front();
    args.erase(args.begin());
    if (name == "--help" || name == "-h" || name == "help") {
        cli::writeOut(usage());
        return cli::finish(cli::kOk);
    }
    if (name == "--version") {
        cli::writeOut(std::string("shelvio-cli ") + SHELVIO_VERSION + "\n");
        return cli::finish(cli::kOk);
    }
    const cli::Command* command = nullptr;
    for (const cli::Command& candidate : cli::kCommands)
        if (candidate.name == name)
            command = &candidate;
    if (command == nullptr)
        return cli::usageError("unknown command " + name);
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            cli::writeOut(usage());
            return cli::finish(cli::kOk);
        }
    cli::CommandLine line(name, std::move(args));
    const int status = command->run(line);
    // The commands module has finished its output itself.
    return command->run == cli::runModuleCommand ? status : cli::finish(status);
}
