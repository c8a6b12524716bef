/*
 * Finds, starts and messages the other programs of the family through one local socket per
 * program. A text goes from SendToSibling as a record to sendCopyData, which frames it, connects,
 * starts the program if asked to, and then waits for a one-byte answer. On the receiving side
 * readFrame turns the bytes back into a record and DecodeCopyData splits that into code, text and
 * number. Failures are reported as false or an empty string, and the calls that use a socket block
 * the calling thread.
 */
#include "launch/siblings.h"

#include "engine/saferegistry.h"
#include "engine/textcodec.h"
#include "engine/velmora.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Entries are looked up by position, so each must stand at the place its index gives. The registry
// name yields both the registry key and the socket name, so changing it moves both.
const std::array<SiblingProgram, kSiblingCount> kSiblingPrograms = {{
    {0, "Orvanta    ", "Orvanta"},
    {1, "Tessarok    ", "Tessarok"},
    {2, "Glimmerd    ", "Glimmerd"},
    {3, "Chromadel    ", "Chromadel"},
    {4, "Scrivex    ", "Scrivex Second Edition"},
    {5, "Shelvio    ", "Shelvio"},
    {6, "Tallyra    ", "Tallyra"},
    {7, "Opcodia    ", "Opcodia"},
    {8, "Quendra Central    ", "Quendra-Central"},
    {9, "Glyphora    ", "Glyphora"},
    {10, "Inkvale    ", "Inkvale"},
}};

namespace {

// Four characters without a closing zero, so the length has to come from sizeof.
constexpr char kMagic[4] = {'Q', 'M', 'S', 'G'};
constexpr int kConnectWaitMs = 1000;
constexpr int kAnswerWaitMs = 5000;
constexpr int kStartWaitMs = 10000;
constexpr unsigned long kStartPollMs = 50;

// The check for a zero byte matters because stat would stop there and test a shorter path. stat
// follows links, so a link to a regular file counts as well.
bool isExistingFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && path.find('\0') == std::string::npos &&
           stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Appends the lowest bytes first and drops what lies above them: 300 (0x012C) in 2 bytes becomes
// 2C 01.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The caller must make sure that at + bytes lies within the input. Without the cast to unsigned
// char, a byte such as 0xFF could be widened as a negative number and set all higher bits.
std::uint32_t getLittleEndian(std::string_view in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    }
    return value;
}

// Connects and checks that the server runs as this user; the socket is closed again
// when either fails.
bool connectTo(QLocalSocket& socket, const std::string& socketPath) {
    if (socketPath.empty()) {
        return false;
    }
    socket.connectToServer(pathString(socketPath));
    if (!socket.waitForConnected(kConnectWaitMs) || !peerIsCurrentUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    return true;
}

// Qt's waitFor functions take a negative time as "no limit", so the result never goes below 0.
int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

// ---- The family ----------------------------------------------------------------

bool isSiblingIndex(int index) {
    return index >= 0 && index < kSiblingCount;
}

std::string siblingKeyName(int index) {
    if (!isSiblingIndex(index)) {
        return {};
    }
    return IdentifierFromName(kSiblingPrograms[static_cast<std::size_t>(index)].registryName);
}

std::string SiblingKey(int index) {
    if (!isSiblingIndex(index)) {
        return {};
    }
    return "Software\\Quendra\\" + siblingKeyName(index);
}

// The first key that opens decides: if the user's key exists but its value names no file, the
// system-wide key is not tried. On false, path may still hold that unusable value.
bool SiblingPath(int index, std::string& path) {
    path.clear();
    if (!isSiblingIndex(index)) {
        return false;
    }
    const std::string key = SiblingKey(index);
    for (const TSafeRegistry::Root root :
         {TSafeRegistry::Root::CurrentUser, TSafeRegistry::Root::LocalMachine}) {
        TSafeRegistry registry(root);
        if (registry.openKeyReadOnly(key)) {
            path = ReadStringDefault(registry, "Path", "");
            return isExistingFile(path);
        }
    }
    return false;
}

// ---- Message records -------------------------------------------------------------

int DecodeCopyData(const CopyDataRecord& record, std::string& text, int& number) {
    text.clear();
    number = -1;
    const int code = static_cast<int>(record.data >> 16);
    const int low = static_cast<int>(record.data & 0xFFFF);
    if (code < kSiblingNumber) {
        if (low == 0) {
            text = record.bytes;
        }
    } else if (code == kSiblingNumber) {
        number = low;
    }
    return code;
}

// Even a record without text makes a 12-byte frame, so an empty result can only mean a refusal.
// The number goes before the code, at the offsets readFrame uses.
std::string frameCopyData(const CopyDataRecord& record) {
    if (record.bytes.size() > kSiblingMaxText) {
        return {};
    }
    std::string frame(kMagic, sizeof kMagic);
    putLittleEndian(frame, record.data & 0xFFFF, 2);
    putLittleEndian(frame, record.data >> 16, 2);
    putLittleEndian(frame, static_cast<std::uint32_t>(record.bytes.size()), 4);
    frame += record.bytes;
    return frame;
}

FrameState readFrame(std::string_view buffer, CopyDataRecord& record, std::size_t& frameSize) {
    frameSize = 0;
    // Only the bytes present are compared: "QM" may still become a frame, "QX" is malformed at
    // once, and an empty buffer is merely incomplete.
    const std::size_t magicPresent = std::min(buffer.size(), sizeof kMagic);
    if (buffer.substr(0, magicPresent) != std::string_view(kMagic, magicPresent)) {
        return FrameState::Malformed;
    }
    if (buffer.size() < kSiblingHeaderSize) {
        return FrameState::Incomplete;
    }
    const std::uint32_t number = getLittleEndian(buffer, 4, 2);
    const std::uint32_t code = getLittleEndian(buffer, 6, 2);
    const std::uint32_t length = getLittleEndian(buffer, 8, 4);
    // Checked before waiting for the text, so that a receiver never collects bytes for a length it
    // would refuse.
    if (length > kSiblingMaxText) {
        return FrameState::Malformed;
    }
    frameSize = kSiblingHeaderSize + length;
    if (buffer.size() < frameSize) {
        return FrameState::Incomplete;
    }
    // The record is touched only when the frame is complete. Bytes behind frameSize may belong to
    // the next frame and are left to the caller.
    record.data = (code << 16) | number;
    record.bytes.assign(buffer.substr(kSiblingHeaderSize, length));
    return FrameState::Complete;
}

// ---- Sockets -----------------------------------------------------------------------

std::string privateRuntimeFolder(const std::string& path) {
    std::string folder = path;
    // With a trailing "/" a link would be followed despite O_NOFOLLOW. The size check keeps "/"
    // itself from becoming empty.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.empty() || folder.find('\0') != std::string::npos) {
        return {};
    }
    if (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return {};
    }
    // The checks and the mode change work on the open descriptor, so they concern the same folder
    // even if the name is given to another one meanwhile.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    bool usable = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    // The mask includes the set-id and sticky bits, so 0755 and 02700 are both set to 0700.
    if (usable && (info.st_mode & 07777) != S_IRWXU) {
        usable = fchmod(fd, S_IRWXU) == 0;
    }
    close(fd);
    return usable ? folder : std::string();
}

std::string siblingRuntimeDirectory() {
    // Without the variable Qt would choose a folder of its own, so it is asked only when the
    // variable is set.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!location.isEmpty()) {
            std::string folder = privateRuntimeFolder(pathBytes(location));
            if (!folder.empty()) {
                return folder;
            }
        }
    }
    // A fixed place rather than $TMPDIR: every program of the family must find it.
    return privateRuntimeFolder("/tmp/shelvio-runtime-" +
                                std::to_string(static_cast<unsigned long>(geteuid())));
}

// Each call also makes the runtime folder or tightens its mode, through siblingRuntimeDirectory.
std::string siblingSocketPath(int index) {
    if (!isSiblingIndex(index)) {
        return {};
    }
    const std::string folder = siblingRuntimeDirectory();
    if (folder.empty()) {
        return {};
    }
    return (folder == "/" ? folder : folder + "/") + siblingKeyName(index);
}

bool peerIsCurrentUser(std::intptr_t descriptor) {
    if (descriptor < 0) {
        return false;
    }
#if defined(SO_PEERCRED)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
            0 ||
        size != sizeof credentials) {
        return false;
    }
    return credentials.uid == geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return getpeereid(static_cast<int>(descriptor), &uid, &gid) == 0 && uid == geteuid();
#endif
}

// The probe connects and hangs up without sending a byte, so a server has to accept connections
// that bring no record.
bool siblingSocketAnswers(const std::string& socketPath) {
    QLocalSocket socket;
    if (!connectTo(socket, socketPath)) {
        return false;
    }
    socket.abort();
    return true;
}

// ---- Finding, starting and messaging siblings ----------------------------------------

bool FindSiblingWindow(int index) {
    return siblingSocketAnswers(siblingSocketPath(index));
}

bool StartSibling(const std::string& path, int index) {
    const std::string socketPath = siblingSocketPath(index);
    if (socketPath.empty() || !isExistingFile(path)) {
        return false;
    }
    const QFileInfo executable(pathString(path));
    if (!QProcess::startDetached(executable.absoluteFilePath(), {}, executable.absolutePath())) {
        return false;
    }
    // startDetached returns once the process is launched, before it can be listening, hence the
    // polling.
    const QDeadlineTimer deadline(kStartWaitMs);
    for (;;) {
        if (siblingSocketAnswers(socketPath)) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kStartPollMs);
    }
}

bool sendCopyData(int index, const CopyDataRecord& record, bool start) {
    const std::string frame = frameCopyData(record);
    const std::string socketPath = siblingSocketPath(index);
    if (frame.empty() || socketPath.empty()) {
        return false;
    }
    QLocalSocket socket;
    if (!connectTo(socket, socketPath)) {
        std::string executable;
        // The order counts: SiblingPath fills executable for StartSibling, and the second
        // connection is tried only after the new program has answered.
        if (!start || !SiblingPath(index, executable) || !StartSibling(executable, index) ||
            !connectTo(socket, socketPath)) {
            return false;
        }
    }
    // One time limit covers both writing and the answer; it begins after the connection, so a slow
    // start does not use it up.
    const QDeadlineTimer deadline(kAnswerWaitMs);
    const qint64 size = static_cast<qint64>(frame.size());
    if (socket.write(frame.data(), size) != size) {
        socket.abort();
        return false;
    }
    // write only fills Qt's buffer, and a wait may send just a part of it, so this repeats until
    // the buffer is empty.
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(remainingMs(deadline))) {
            socket.abort();
            return false;
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline))) {
            socket.abort();
            return false;
        }
    }
    char answer = 0;
    // Any other byte counts as a failure. False does not prove that the record went unhandled,
    // since the answer may just have come too late.
    const bool acknowledged = socket.getChar(&answer) && answer == kSiblingAcknowledge;
    socket.abort();
    return acknowledged;
}

bool SendToSibling(int index, const std::string& text, int code, bool start) {
    // A code must fit the high 16 bits. Code 3 becomes 0x00030000, whose zero low half is what
    // makes DecodeCopyData deliver the text.
    if (text.size() > kSiblingMaxText || code < 0 || code > 0xFFFF) {
        return false;
    }
    return sendCopyData(index, CopyDataRecord{static_cast<std::uint32_t>(code) << 16, text}, start);
}
