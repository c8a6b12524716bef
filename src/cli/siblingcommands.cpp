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

namespace cli {

namespace {

// The folder resolved, the file's own name kept (a link stays the name the user gave).
std::string absoluteFileName(const std::string& file) {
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

int sendImportCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (operands.empty()) {
        return usageError("send-import: FILE missing");
    }
    if (operands.size() > 1) {
        return usageError("send-import: one file only");
    }
    const std::string& file = operands.front();
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return fileError(file, "no such file");
    }
    if (const std::string reason = notRegularFileReason(file); !reason.empty()) {
        return fileError(file, reason);
    }

    // Local sockets need the application's event dispatcher, even when used blocking.
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "shelvio-cli";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (SendToSibling(kSiblingShelvio, absoluteFileName(file), kSiblingImport, false)) {
        return kOk;
    }
    return failure(FindSiblingWindow(kSiblingShelvio) ? "Shelvio did not confirm the file"
                                                      : "no running Shelvio");
}

} // namespace cli
