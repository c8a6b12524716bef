/*
 * Locates the file behind a games row, then either starts it with the application for its type or
 * hands its path to sibling programs. dispatchLineAction maps a style and a choice to RunLine,
 * LoadLine or a mark toggle. RunLine and LoadLine only return a location code; dispatchLineAction
 * stores it in the row's flags, so code that calls them directly has to do that itself. Status
 * text travels through the optional report string, while failures to extract or start are shown in
 * message boxes.
 */
#include "catalogue/running.h"

#include "archives/zipfiles.h"
#include "catalogue/flags.h"
#include "catalogue/linefile.h"
#include "catalogue/linemachine.h"
#include "engine/databasegrid.h"
#include "engine/stream.h"
#include "engine/userinterface.h"
#include "launch/applicationassociations.h"
#include "launch/desktopapplications.h"
#include "launch/executing.h"
#include "launch/siblings.h"

namespace {

// Each bit is tested on its own, so 6 reaches both siblings and kLoadCheckOnly (0) reaches
// neither, which leaves the caller with its check alone.
void sendToTargets(const std::string& text, int targets, bool start) {
    if (targets & kLoadBlockEditor)
        SendToSibling(kSiblingBlockEditor, text, kSiblingLoad, start);
    if (targets & kLoadPreviewer)
        SendToSibling(kSiblingPreviewer, text, kSiblingLoad, start);
}

} // namespace

int RunLine(TDatabaseGrid& games, int row, ApplicationAssociations& associations,
            ProcessCommand* started, std::string* report) {
    // Both outputs are cleared before the first return, so a failed run cannot leave the values of
    // an earlier one behind.
    if (started)
        *started = ProcessCommand{};
    if (report)
        report->clear();
    const LineFile file = LocateLineFile(games, row);
    if (file.code != kFilePresent) {
        if (report)
            *report = lineFileProblem(games, row, file.code);
        return file.code;
    }

    // From here on destination is what gets launched: the file itself, or the temporary copy of a
    // member. file.fullPath keeps naming the archive for messages.
    std::string destination = file.fullPath;
    if (!file.member.empty()) {
        Tcompressedfile archive;
        std::uint32_t crc = 0;
        std::int64_t size = 0;
        const int result = archive.ExtractToTemporaryFile(file.fullPath, file.member, false,
                                                          destination, crc, size);
        // Extraction failures return file.code, which is kFilePresent by now, so the row still
        // counts as having its file. LoadLine answers the same failures with other codes.
        if (result == kExtractPassword) {
            programUserInterface().showMessage("Compressed file is password-protected!");
            return file.code;
        }
        if (result != kExtractOk) {
            programUserInterface().showMessage(
                archive.problem() == CompressedProblem::TempFolder
                    ? std::string("Temporary files folder not present!")
                    : "Compressed file \r\n" + file.fullPath + "\r\ncould not be red properly!");
            return file.code;
        }
    }

    ProcessCommand command;
    std::string origin;
    if (!associations.buildCommandLine(destination, true, command, &origin)) {
        const std::string type = documentMimeType(destination);
        programUserInterface().showDetailedMessage(
            "No valid application found!",
            "File: " + destination +
                "\nFile type: " + (type.empty() ? std::string("unknown") : type) +
                "\nReason: neither a line of the applications list nor the desktop names an "
                "application "
                "for this file type, and no emulator of the fallback list (" +
                associations.fallbackEmulators() + ") is installed.");
        return file.code;
    }
    // Fuse is told the machine the game needs.
    LineMachine machine;
    // The lookup gets the member's own name beside the path of the extracted copy. If no argument
    // could be added, machine is emptied again so that the report does not claim " as a ...".
    if (isFuseProgram(command.program)) {
        machine = machineForLine(games, row, destination,
                                 file.member.empty() ? file.fullPath : file.member);
        if (!addMachineArgument(command, machine.machine))
            machine = LineMachine{};
    }
    std::string error;
    if (!startCommand(command, error)) {
        programUserInterface().showDetailedMessage(
            "Error running destination file!",
            "File: " + destination + "\nCommand: " + commandText(command) + "\nReason: " + error);
        return file.code;
    }
    // Set only after a successful start, so an empty program tells the caller that nothing runs.
    if (started)
        *started = command;
    if (report) {
        // Without an origin the program's base name is shown: "/usr/bin/fuse-gtk" gives
        // "fuse-gtk". With no slash, rfind returns npos, and npos + 1 wraps to 0, which keeps the
        // whole name.
        const std::string name =
            origin.empty() ? command.program.substr(command.program.rfind('/') + 1) : origin;
        *report = "Started " + name + (machine.name.empty() ? "" : " as a " + machine.name) + ": " +
                  commandText(command);
    }
    return file.code;
}

int LoadLine(bool start, TDatabaseGrid& games, int row, int targets) {
    const LineFile file = LocateLineFile(games, row);
    if (file.code != kFilePresent)
        return file.code;
    if (file.member.empty()) {
        sendToTargets(file.fullPath, targets, start);
        return kFilePresent;
    }
    // The member is unpacked only to prove that it can be read. The bytes are dropped, and the
    // siblings get "archive|member" to open themselves.
    Tcompressedfile archive;
    MemoryStream memory;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    const int result =
        archive.ExtractToStream(file.fullPath, file.member, false, memory, crc, size);
    if (result == kExtractPassword) {
        programUserInterface().showMessage("Compressed file is password-protected!");
        return kNoLocation;
    }
    // No message box here: dispatchLineAction gets the text for this code from lineFileProblem.
    if (result != kExtractOk)
        return kUnusable;
    sendToTargets(file.fullPath + "|" + file.member, targets, start);
    return kFilePresent;
}

std::string lineFileProblem(TDatabaseGrid& games, int row, int code) {
    if (code == kFilePresent)
        return {};
    // The row is located afresh, since code alone cannot tell a missing archive from an unreadable
    // member.
    const LineFile file = LocateLineFile(games, row);
    if (file.code == kNoLocation)
        return "This line names no file";
    if (file.code == kUnusable)
        return "File not found: " + (file.fullPath.empty() ? file.archiveCell : file.fullPath);
    // The file is there; what failed is its member.
    if (code == kUnusable && !file.member.empty())
        return "Cannot read " + file.member + " in " + file.fullPath;
    return {};
}

void dispatchLineAction(ActionStyle style, int choice, TDatabaseGrid& games, int row,
                        ApplicationAssociations& associations, std::string* report) {
    if (report)
        report->clear();
    if (choice <= 0 || row < 1 || row > games.RecordCount())
        return;
    // Indexed by the choice minus the first loading choice of its style: Click 3, DoubleClick 4
    // and Key 5 all give targets[2], both siblings.
    static constexpr int targets[] = {kLoadBlockEditor, kLoadPreviewer,
                                      kLoadBlockEditor | kLoadPreviewer};
    // Stays -1 when nothing was run or loaded, as for a mark toggle or a choice out of range; the
    // flags are then left alone.
    int code = -1;
    switch (style) {
    case ActionStyle::Click:
        if (choice <= 3)
            code = LoadLine(false, games, row, targets[choice - 1]);
        break;
    case ActionStyle::DoubleClick:
        if (choice == 1)
            code = RunLine(games, row, associations, nullptr, report);
        else if (choice <= 4)
            code = LoadLine(true, games, row, targets[choice - 2]);
        break;
    case ActionStyle::Key:
        if (choice == 1) {
            code = RunLine(games, row, associations, nullptr, report);
        } else if (choice == 2) {
            if (games.IsMarked(row))
                games.UnmarkRecord(row);
            else
                games.MarkRecord(row);
        } else if (choice <= 5) {
            code = LoadLine(true, games, row, targets[choice - 3]);
        }
        break;
    }
    if (code >= 0) {
        SetLocationFlags(games, row, code);
        // LoadLine never writes report and RunLine may leave it empty. For a present file the text
        // stays empty.
        if (report && report->empty())
            *report = lineFileProblem(games, row, code);
    }
}
