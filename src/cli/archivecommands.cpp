// shelvio-cli list-archive and extract: the members of compressed files.

#include "archives/zipfiles.h"
#include "cli/commands.h"
#include "engine/stream.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// Operand mistakes are reported before the archive is touched, and a failed listing prints no
// members at all.
int listArchiveCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (operands.empty()) {
        return usageError("list-archive: ARCHIVE missing");
    }
    if (operands.size() > 1) {
        return usageError("list-archive: one archive only");
    }
    const std::string& archive = operands.front();
    const std::string masks = line.value(kMasksOption);
    const bool sort = line.isSet(kSortOption);
    const bool numbering = line.isSet(kNumberingOption);
    // The reason is also empty for a path that cannot be examined, so a missing archive gets past
    // this check and is left to ListMembers.
    if (const std::string reason = notRegularFileReason(archive); !reason.empty()) {
        return fileError(archive, reason);
    }

    Tcompressedfile file;
    const int result = file.ListMembers(archive, false, false, sort, numbering, masks);
    // Only the password case is told by the result; other failures are read from problem().
    if (result == kListPassword) {
        return fileError(archive, "password-protected archive");
    }
    if (file.problem() != CompressedProblem::None) {
        return fileError(archive, file.errorText());
    }
    Output out;
    for (const std::string& member : file.members()) {
        out.append(member);
        out.append('\n');
    }
    return kOk;
}

// Takes exactly three operands; an OUTFILE of "-" means standard output.
int extractCommand(CommandLine& line) {
    const std::vector<std::string> operands = line.operands();
    if (operands.size() != 3) {
        return usageError("extract: needs ARCHIVE MEMBER OUTFILE");
    }
    const std::string& archive = operands[0];
    const std::string& member = operands[1];
    const std::string& outFile = operands[2];

    if (const std::string reason = notRegularFileReason(archive); !reason.empty()) {
        return fileError(archive, reason);
    }

    Tcompressedfile file;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    const bool toStandardOutput = outFile == "-";
    // Refuses an existing folder, device or pipe as the target. An OUTFILE that does not exist yet
    // gives no reason and passes.
    if (!toStandardOutput) {
        if (const std::string reason = notRegularFileReason(outFile); !reason.empty()) {
            return fileError(outFile, reason + "; left as it is");
        }
    }
    int result = kExtractFailed;
    if (toStandardOutput) {
        // The member is collected in memory first, so a failed extraction puts no partial data on
        // standard output.
        MemoryStream memory;
        result = file.ExtractToStream(archive, member, false, memory, crc, size);
        if (result == kExtractOk) {
            writeOut(memory.bytes());
        }
    } else {
        result = file.extractToFile(archive, member, false, outFile, crc, size);
    }
    if (result == kExtractOk) {
        return kOk;
    }
    if (result == kExtractPassword) {
        return fileError(archive, "\"" + member + "\" is password-protected");
    }
    const CompressedProblem problem = file.problem();
    // Picks the file to blame: these two problems are reported against OUTFILE, the others against
    // the archive.
    if (problem == CompressedProblem::WriteFailed || problem == CompressedProblem::BadMemberName) {
        return fileError(outFile, file.errorText());
    }
    return fileError(archive, file.errorText());
}

} // namespace cli
