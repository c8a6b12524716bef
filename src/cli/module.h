#pragma once
// The commands module: a shared object beside shelvio-cli (or in its library
// folder once installed) that holds every command but the catalogue commands,
// with the libraries they need. shelvio-cli loads it the first time one of its
// commands is given; the module parses and runs the command as shelvio-cli
// would and finishes its output itself.

#include <string>
#include <vector>

namespace cli {

class CommandLine;

// In shelvio-cli: loads the module and runs line's command there. Its status is
// final (the module has already checked the output); kFailed with a message
// when the module cannot be loaded.
int runModuleCommand(CommandLine& line);

} // namespace cli

// The module's entry: runs the named command with its arguments and returns its
// exit status, output problems included.
extern "C" int shelvio_cli_module_run(const char* command,
                                      const std::vector<std::string>* arguments);
