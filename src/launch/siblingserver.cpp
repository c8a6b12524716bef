/*
 * Receives framed records from other programs of the same user over a local socket and turns them
 * into signals. listen() claims the socket path under a lock file, and acceptConnections() hands
 * each admitted connection to readRecords(). That loop takes whole frames from the socket's
 * buffer, passes each to handle(), and answers with one byte after handle() has returned. An
 * accepted import path waits in m_pendingImport until takePendingImport() collects it. Accepted
 * sockets are children of m_server, which is how close() finds them.
 */
#include "launch/siblingserver.h"

#include "engine/textcodec.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long Listen waits for another instance that is just setting up its socket.
constexpr int kLockWaitMs = 2000;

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
    : QObject(parent), m_index(index), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &SiblingServer::acceptConnections);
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
    // The lock is held until this function returns, so the probe, the removal and the new listen
    // are one step to other instances.
    if (!lock.tryLock(kLockWaitMs)) {
        m_error = m_socketPath + ": another instance is setting up its socket";
        return false;
    }
    if (siblingSocketAnswers(m_socketPath)) {
        m_error = m_socketPath + ": another instance is already listening";
        return false;
    }
    // Reached only when nobody answered at the path; a leftover socket file there would make
    // listen() fail.
    QLocalServer::removeServer(name);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        m_error = m_socketPath + ": " + utf8Bytes(m_server->errorString());
        return false;
    }
    return true;
}

void SiblingServer::close() {
    if (m_server->isListening()) {
        m_server->close();
    }
    const QList<QLocalSocket*> sockets = m_server->findChildren<QLocalSocket*>();
    for (QLocalSocket* socket : sockets) {
        drop(socket);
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
        if (!peerIsCurrentUser(socket->socketDescriptor())) {
            drop(socket);
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRecords(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are read at once.
        if (socket->bytesAvailable() > 0) {
            readRecords(socket);
        }
    }
}

void SiblingServer::readRecords(QLocalSocket* socket) {
    // A slot reached through handle() may close the server or let the socket be deleted, so guard
    // is tested before the socket is used again.
    const QPointer<QLocalSocket> guard(socket);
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
        // The header was only peeked at, so the next readyRead starts again at the same frame.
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
