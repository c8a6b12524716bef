#pragma once
// The receiving end of sibling messages: listens at this program's socket, reads the
// framed records, acknowledges each one it has handled, and remembers a file that a
// sibling sends for import. The import itself is the window's business (from its idle
// refresh); receiving never runs one.

#include "launch/siblings.h"

#include <QByteArray>
#include <QObject>

#include <string>

class QLocalServer;
class QLocalSocket;
class QTimer;

class SiblingServer final : public QObject {
    Q_OBJECT

public:
    // index chooses the socket; this program's is kSiblingShelvio.
    explicit SiblingServer(int index = kSiblingShelvio, QObject* parent = nullptr);
    ~SiblingServer() override;

    // Listens at siblingSocketPath(index), reachable by this user only. A socket file
    // that no server answers at is replaced. False with errorText() when there is no
    // private runtime folder, another server of this user already answers there, or
    // listening fails.
    bool listen();
    // Stops listening and removes the socket file; connections being read are dropped.
    void close();
    bool isListening() const;
    const std::string& socketPath() const { return m_socketPath; }
    const std::string& errorText() const { return m_error; }

    // The file received for import and not yet taken; empty when none.
    const std::string& pendingImport() const { return m_pendingImport; }
    // The pending import file, which is cleared.
    std::string takePendingImport();

    // Limits that keep senders from holding the window's memory or its files:
    // connections beyond kMaxConnections are closed at once, as is one whose
    // unread bytes would take all connections' past kMaxBufferedBytes, and each
    // connection must deliver its next record within the deadline.
    static constexpr int kMaxConnections = 32;
    static constexpr qint64 kMaxBufferedBytes = 4 * (kSiblingHeaderSize + kSiblingMaxText);
    static constexpr int kDefaultDeadlineMs = 10000;
    void setConnectionDeadline(int milliseconds) { m_deadlineMs = milliseconds; }
    // Connections being read, and their bytes received and not yet handled.
    int connectionCount() const;
    qint64 bufferedBytes() const;

Q_SIGNALS:
    // Every record received, decoded, before it is acknowledged (the sender waits for
    // the acknowledgement, so connected slots return quickly).
    void messageReceived(int code, const QByteArray& text, int number);
    // A file to import has been remembered: the window brings itself to the front.
    void importRequested();

private:
    void acceptConnections();
    void readRecords(QLocalSocket* socket);
    void handle(const CopyDataRecord& record);
    // Listens again when the listening socket was lost: Qt closes the server for
    // good (and removes its socket file) when accepting a connection fails, as it
    // does when the program has no file descriptor left.
    void keepListening();
    QList<QLocalSocket*> connections() const;

    int m_index;
    QLocalServer* m_server; // owned as a child
    QTimer* m_watch;        // owned as a child; runs while the server should listen
    int m_deadlineMs = kDefaultDeadlineMs;
    std::string m_socketPath;
    std::string m_error;
    std::string m_pendingImport;
};
