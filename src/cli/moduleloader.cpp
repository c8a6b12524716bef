// Loading the commands module (module.h); built into shelvio-cli only.

#include "cli/cli.h"
#include "cli/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace cli {

namespace {

constexpr const char* kModuleName = "shelvio-cli-commands.so";

// The folder shelvio-cli was started from, with a trailing "/".
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

} // namespace

int runModuleCommand(CommandLine& line) {
    const std::string folder = programFolder();
    // Beside the program in a build, in the library folder once installed.
    const std::string candidates[] = {folder + kModuleName,
                                      folder + SHELVIO_CLI_MODULE_DIR + "/" + kModuleName};
    std::string problems;
    for (const std::string& candidate : candidates) {
        if (::access(candidate.c_str(), F_OK) != 0)
            continue;
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            problems = ::dlerror();
            break;
        }
        using Run = int (*)(const char*, const std::vector<std::string>*);
        const auto run = reinterpret_cast<Run>(::dlsym(module, "shelvio_cli_module_run"));
        if (run == nullptr) {
            problems = candidate + " has no command entry";
            break;
        }
        // Left loaded: its objects live until the process ends.
        return run(line.command().c_str(), &line.arguments());
    }
    if (problems.empty())
        problems = candidates[1] + " is missing";
    return failure(line.command() + ": cannot load the commands module: " + problems);
}

} // namespace cli
