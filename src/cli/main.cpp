// shelvio-cli: the catalogue from the command line. The commands, their options
// and their help lines are in commands.h; this file finds the command, prints
// the help asked for and makes sure that output which could not be written ends
// in a failure.

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/textprogress.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    TextProgress progress; // long operations draw a bar on a terminal
    setProgress(&progress);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return cli::usageError("missing command");
    const std::string name = args.front();
    args.erase(args.begin());
    if (name == "--help" || name == "-h") {
        cli::writeOut(cli::programUsage());
        return cli::finish(cli::kOk);
    }
    if (name == "help") {
        if (args.empty()) {
            cli::writeOut(cli::programUsage());
            return cli::finish(cli::kOk);
        }
        const cli::Command* command = cli::findCommand(args.front());
        if (command == nullptr || args.size() > 1)
            return cli::usageError("help: no command " + args.front());
        cli::writeOut(cli::commandUsage(*command));
        return cli::finish(cli::kOk);
    }
    if (name == "--version") {
        cli::writeOut(std::string("shelvio-cli ") + SHELVIO_VERSION + "\n");
        return cli::finish(cli::kOk);
    }
    const cli::Command* command = cli::findCommand(name);
    if (command == nullptr)
        return cli::usageError("unknown command " + name);
    const int status = cli::parseAndRun(*command, std::move(args));
    // The commands module has finished its output itself.
    return command->run == cli::runModuleCommand ? status : cli::finish(status);
}
