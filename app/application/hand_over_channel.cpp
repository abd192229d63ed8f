/*
 * Lets a later start ask the running application to come to the front, over a local socket whose
 * name is derived from the user data folder. The server side answers from the event loop through
 * signals, while requestRaise blocks its caller until the answer, a failure or the timeout. Both
 * ends check that the other process runs as the same user before exchanging a message, and a
 * successful exchange is one "raise" line answered by one "raised" line.
 */
#include "app/application/hand_over_channel.h"

#include "app/core/error.h"
#include "app/core/private_folder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace parlavox::application {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");
// Longer than any message: more than this without a line end is not a request.
constexpr qint64 kLongestMessage = 16;
constexpr std::chrono::milliseconds kRequestTime{2000};

// The process at the other end of a connected local socket runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    // The kernel supplies these credentials for the connected socket, so they don't depend on
    // anything the peer sends.
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return false;
    }
    return size == sizeof credentials && credentials.uid == ::geteuid();
}

} // namespace

QString handOverSocketPath(const QString& applicationSupport)
{
    const QString base = core::privateRuntimeBase();
    if (base.isEmpty()) throw core::Error("The private run-time folder is unknown");
    // The same folder reached by another path (a link) gets the same name.
    const QFileInfo folder(applicationSupport);
    // Only the parent is resolved, since canonicalFilePath is empty for a path that does not exist
    // and the data folder may not have been created yet.
    const QString parent = QFileInfo(folder.path()).canonicalFilePath();
    const QString identity = (parent.isEmpty() ? folder.absolutePath() : parent) + QLatin1Char('/') + folder.fileName();
    // 32 hex digits keep 128 bits of the hash and give a name of fixed length, as Unix socket
    // paths are limited to about a hundred bytes.
    const QByteArray digest = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return base + QStringLiteral("/parlavox_instances/") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

HandOverServer::HandOverServer(QString socketPath, std::function<bool()> raise, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), raise_(std::move(raise))
{
    // One signal can stand for several waiting connections, so the queue is drained each time.
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) serve(peer);
    });
}

void HandOverServer::listen()
{
    core::ensurePrivateDirectory(QFileInfo(socketPath_).path());
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath_)) {
        throw core::Error("Cannot listen on " + socketPath_.toStdString() + ": " + server_.errorString().toStdString());
    }
}

void HandOverServer::serve(QLocalSocket* peer)
{
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    const auto drop = [peer] {
        peer->abort();
        peer->deleteLater();
    };
    if (!peerIsThisUser(peer->socketDescriptor())) {
        drop();
        return;
    }
    // The peer is the timer's context, so a connection deleted earlier takes its timeout with it.
    QTimer::singleShot(kRequestTime, peer, drop);
    connect(peer, &QLocalSocket::readyRead, peer, [this, peer, drop] {
        if (!peer->canReadLine()) {
            if (peer->bytesAvailable() > kLongestMessage) drop();
            return;
        }
        // The line must be the whole input: "raise\n" is 6 bytes, so "raise\nx" with 7 is dropped
        // although a full line is there.
        if (peer->bytesAvailable() != kRaise.size() || peer->readAll() != kRaise) {
            drop();
            return;
        }
        if (!raise_()) {
            drop();
            return;
        }
        peer->write(kRaised);
        // Closes only after the pending answer is written, whereas abort would discard it.
        peer->disconnectFromServer();
    });
}

bool requestRaise(const QString& socketPath, std::chrono::milliseconds timeout)
{
    // One deadline covers all the waits: with 2000 ms, a connection that takes 500 leaves 1500 for
    // the rest.
    const QDeadlineTimer deadline(timeout);
    try {
        // Only a folder of this user that nobody else may enter holds a server worth asking.
        core::ensurePrivateDirectory(QFileInfo(socketPath).path());
    } catch (const core::Error&) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())) || !peerIsThisUser(socket.socketDescriptor())) {
        return false;
    }
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (answer.size() > kLongestMessage) return false;
        // Waits only when nothing is buffered, as bytes already received would not signal again. A
        // server that drops the connection ends the wait with false.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
        answer += socket.readAll();
    }
    return answer == kRaised;
}

} // namespace parlavox::application
