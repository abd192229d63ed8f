#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QLocalSocket;

namespace parlavox::application {

// The socket through which a later start asks the running application to bring its window to
// the front: in the folder "parlavox_instances" of the private run-time folder, which only this
// user may enter, named after the user data folder (each data folder has its own). Throws
// core::Error when the run-time folder is unknown.
QString handOverSocketPath(const QString& applicationSupport);

// Answers the later starts of the same user: the one request "raise" runs `raise` and is
// acknowledged with "raised" when it brought the window forward; false (the application is
// ending) leaves the later start unanswered, to wait for the lock. A peer of another user, any
// other request, or one that does not come whole within a moment, is dropped unanswered.
class HandOverServer : public QObject {
public:
    HandOverServer(QString socketPath, std::function<bool()> raise, QObject* parent = nullptr);

    // Listens, in place of a socket left by a run that ended without removing it: the caller
    // holds the instance lock, so no live server owns that one. The folder is created or made
    // private first. Throws core::Error when it cannot listen.
    void listen();

private:
    void serve(QLocalSocket* peer);

    QString socketPath_;
    std::function<bool()> raise_;
    QLocalServer server_;
};

// Asks the server at `socketPath` to bring its window to the front, waiting up to `timeout`.
// True when a server of this user acknowledged; false when none answers (none listening, a
// folder or a peer that is not private to this user, no answer in time).
bool requestRaise(const QString& socketPath, std::chrono::milliseconds timeout);

} // namespace parlavox::application
