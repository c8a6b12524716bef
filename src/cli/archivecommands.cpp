// shelvio-cli list-archive and extract: the members of compressed files.

#include "cli/commands.h"
#include "launch/zipfiles.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kOk = 0;
constexpr int kBadFile = 1;
constexpr int kBadUsage = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s\nTry 'shelvio-cli --help'.\n", message.c_str());
    return kBadUsage;
}

int FileError(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "shelvio-cli: %s: %s\n", file.c_str(), message.c_str());
    return kBadFile;
}

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

} // namespace

int CommandListArchive(const std::vector<std::string>& args) {
    std::string archive;
    std::string masks = "*.*";
    bool sort = false;
    bool numbering = false;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (!options || !IsOption(argument)) {
            if (!archive.empty()) {
                return UsageError("list-archive: one archive only");
            }
            archive = argument;
        } else if (argument == "--") {
            options = false;
        } else if (argument == "--sort") {
            sort = true;
        } else if (argument == "--numbering") {
            numbering = true;
        } else if (argument == "--masks") {
            if (i + 1 >= args.size()) {
                return UsageError("list-archive: --masks needs a value");
            }
            masks = args[++i];
        } else if (argument.rfind("--masks=", 0) == 0) {
            masks = argument.substr(8);
        } else {
            return UsageError("list-archive: unknown option " + argument);
        }
    }
    if (archive.empty()) {
        return UsageError("list-archive: ARCHIVE missing");
    }

    Tcompressedfile file;
    const int result = file.ListMembers(archive, false, false, sort, numbering, masks);
    if (result == kListPassword) {
        return FileError(archive, "password-protected archive");
    }
    if (file.Problem() != TCompressedProblem::None) {
        return FileError(archive, file.ErrorText());
    }
    std::string out;
    for (const std::string& line : file.Members()) {
        out += line;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? kOk : kBadFile;
}

int CommandExtract(const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    bool options = true;
    for (const std::string& argument : args) {
        if (options && argument == "--") {
            options = false;
        } else if (options && IsOption(argument)) {
            return UsageError("extract: unknown option " + argument);
        } else {
            operands.push_back(argument);
        }
    }
    if (operands.size() != 3) {
        return UsageError("extract: needs ARCHIVE MEMBER OUTFILE");
    }
    const std::string& archive = operands[0];
    const std::string& member = operands[1];
    const std::string& outFile = operands[2];

    Tcompressedfile file;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    const int result = file.ExtractToFile(archive, member, false, outFile, crc, size);
    if (result == kExtractOk) {
        return kOk;
    }
    if (result == kExtractPassword) {
        return FileError(archive, "\"" + member + "\" is password-protected");
    }
    const TCompressedProblem problem = file.Problem();
    if (problem == TCompressedProblem::WriteFailed ||
        problem == TCompressedProblem::BadMemberName) {
        return FileError(outFile, file.ErrorText());
    }
    return FileError(archive, file.ErrorText());
}
