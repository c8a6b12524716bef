#include "launch/siblingserver.h"

#include "engine/textcodec.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long Listen waits for another instance that is just setting up its socket.
constexpr int kLockWaitMs = 2000;
// How often the server checks that it still listens.
constexpr int kWatchMs = 1000;
// The property that marks a connection as one the server reads.
constexpr const char* kConnectionProperty = "siblingConnection";

// The sender's current folder is unknown here, so only absolute paths are taken.
// A regular file of the user running this program: another user's file is
// never read on a sibling's word.
bool isImportableFile(const std::string& path) {
    struct stat info {};
    // c_str() ends at the first NUL, so a path holding one would be checked under a shorter name
    // than the one stored. stat() follows symbolic links, so type and owner are those of the
    // target.
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos &&
           stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

// Deletion is deferred because this can run inside a slot called by the socket's own signal.
void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

} // namespace

SiblingServer::SiblingServer(int index, QObject* parent)
    : QObject(parent), m_index(index), m_server(new QLocalServer(this)), m_watch(new QTimer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &SiblingServer::acceptConnections);
    m_watch->setInterval(kWatchMs);
    connect(m_watch, &QTimer::timeout, this, &SiblingServer::keepListening);
}

SiblingServer::~SiblingServer() {
    close();
}

bool SiblingServer::listen() {
    close();
    m_error.clear();
    m_socketPath = siblingSocketPath(m_index);
    if (m_socketPath.empty()) {
        m_error = isSiblingIndex(m_index) ? "No private runtime folder for the sibling socket"
                                          : "No such sibling program";
        return false;
    }
    const QString name = pathString(m_socketPath);
    // Two instances starting at the same moment must not remove each other's socket.
    QLockFile lock(name + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        m_error = m_socketPath + ": another instance is setting up its socket";
        return false;
    }
    if (siblingSocketAnswers(m_socketPath)) {
        m_error = m_socketPath + ": another instance is already listening";
        return false;
    }
    QLocalServer::removeServer(name);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        m_error = m_socketPath + ": " + utf8Bytes(m_server->errorString());
        return false;
    }
    m_watch->start();
    return true;
}

void SiblingServer::close() {
    m_watch->stop();
    if (m_server->isListening()) {
        m_server->close();
    }
    for (QLocalSocket* socket : connections()) {
        drop(socket);
    }
}

QList<QLocalSocket*> SiblingServer::connections() const {
    QList<QLocalSocket*> open;
    for (QLocalSocket* socket : m_server->findChildren<QLocalSocket*>()) {
        if (socket->property(kConnectionProperty).toBool() && socket->isOpen()) {
            open.append(socket);
        }
    }
    return open;
}

int SiblingServer::connectionCount() const {
    return static_cast<int>(connections().size());
}

qint64 SiblingServer::bufferedBytes() const {
    qint64 bytes = 0;
    for (QLocalSocket* socket : connections()) {
        bytes += socket->bytesAvailable();
    }
    return bytes;
}

void SiblingServer::keepListening() {
    if (m_server->isListening()) {
        return;
    }
    // listen() stops the watch when it fails; it goes on trying until the
    // descriptors are back.
    if (!listen()) {
        m_watch->start();
    }
}

bool SiblingServer::isListening() const {
    return m_server->isListening();
}

std::string SiblingServer::takePendingImport() {
    std::string file;
    file.swap(m_pendingImport);
    return file;
}

void SiblingServer::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsCurrentUser(socket->socketDescriptor()) ||
            connectionCount() >= kMaxConnections) {
            drop(socket);
            continue;
        }
        socket->setProperty(kConnectionProperty, true);
        // No record is larger than this; Qt reads no more of the connection ahead.
        socket->setReadBufferSize(static_cast<qint64>(kSiblingHeaderSize + kSiblingMaxText));
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        deadline->setObjectName(QStringLiteral("deadline"));
        connect(deadline, &QTimer::timeout, socket, [socket] { drop(socket); });
        deadline->start(m_deadlineMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRecords(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) {
            readRecords(socket);
        }
    }
}

void SiblingServer::readRecords(QLocalSocket* socket) {
    const QPointer<QLocalSocket> guard(socket);
    if (bufferedBytes() > kMaxBufferedBytes) {
        drop(socket);
        return;
    }
    while (guard && socket->isOpen()) {
        // The header tells the frame's size; the frame is taken once all of it is there.
        const QByteArray head = socket->peek(static_cast<qint64>(kSiblingHeaderSize));
        CopyDataRecord record;
        std::size_t frameSize = 0;
        FrameState state =
            readFrame(std::string_view(head.constData(), static_cast<std::size_t>(head.size())),
                      record, frameSize);
        if (state == FrameState::Malformed) {
            drop(socket);
            return;
        }
        if (frameSize == 0 || socket->bytesAvailable() < static_cast<qint64>(frameSize)) {
            return;
        }
        const QByteArray frame = socket->read(static_cast<qint64>(frameSize));
        state =
            readFrame(std::string_view(frame.constData(), static_cast<std::size_t>(frame.size())),
                      record, frameSize);
        if (state != FrameState::Complete) {
            drop(socket);
            return;
        }
        handle(record);
        if (!guard || !socket->isOpen()) {
            return;
        }
        socket->putChar(kSiblingAcknowledge);
        socket->flush();
        // The next record has its own time.
        if (auto* deadline = socket->findChild<QTimer*>(QStringLiteral("deadline"))) {
            deadline->start(m_deadlineMs);
        }
    }
}

void SiblingServer::handle(const CopyDataRecord& record) {
    std::string text;
    int number = -1;
    const int code = DecodeCopyData(record, text, number);
    Q_EMIT messageReceived(code, QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                           number);
    if (code == kSiblingImport && isImportableFile(text)) {
        // Only one path is kept: a second import that arrives before the first is taken replaces
        // it.
        m_pendingImport = text;
        Q_EMIT importRequested();
    }
}
