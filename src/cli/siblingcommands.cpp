// shelvio-cli send-import: hands a tabulated text file to the running Shelvio, as a
// sibling program does.

#include "cli/commands.h"
#include "launch/siblings.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kOk = 0;
constexpr int kNotDelivered = 1;
constexpr int kBadUsage = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s\nTry 'shelvio-cli --help'.\n", message.c_str());
    return kBadUsage;
}

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// The folder resolved, the file's own name kept (a link stays the name the user gave).
std::string AbsoluteFileName(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(file);
    const fs::path folder = fs::canonical(fs::absolute(path, error).parent_path(), error);
    if (error) {
        return fs::absolute(path).string();
    }
    return (folder / path.filename()).string();
}

} // namespace

int CommandSendImport(const std::vector<std::string>& args) {
    std::string file;
    bool options = true;
    for (const std::string& argument : args) {
        if (options && argument == "--") {
            options = false;
        } else if (options && IsOption(argument)) {
            return UsageError("send-import: unknown option " + argument);
        } else if (!file.empty()) {
            return UsageError("send-import: one file only");
        } else {
            file = argument;
        }
    }
    if (file.empty()) {
        return UsageError("send-import: FILE missing");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        std::fprintf(stderr, "shelvio-cli: %s: no such file\n", file.c_str());
        return kNotDelivered;
    }

    // Local sockets need the application's event dispatcher, even when used blocking.
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "shelvio-cli";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (SendToSibling(kSiblingShelvio, AbsoluteFileName(file), kSiblingImport, false)) {
        return kOk;
    }
    std::fprintf(stderr, "shelvio-cli: %s\n",
                 FindSiblingWindow(kSiblingShelvio) ? "Shelvio did not confirm the file"
                                                    : "no running Shelvio");
    return kNotDelivered;
}
