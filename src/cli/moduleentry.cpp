// The commands module's entry (module.h): the part of main() that a command
// given to shelvio-cli goes through, in the module's own copy of the scaffold.

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/module.h"
#include "cli/textprogress.h"

extern "C" __attribute__((visibility("default"))) int
shelvio_cli_module_run(const char* command, const std::vector<std::string>* arguments) {
    TextProgress progress; // long operations draw a bar on a terminal
    setProgress(&progress);
    if (const cli::Command* found = cli::findCommand(command))
        return cli::finish(cli::parseAndRun(*found, *arguments));
    return cli::usageError(std::string("unknown command ") + command);
}
