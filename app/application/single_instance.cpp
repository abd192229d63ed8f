#include "app/application/single_instance.h"

#include "app/application/hand_over_channel.h"
#include "app/core/app_logger.h"
#include "app/core/error.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace parlavox::application {

namespace {

// Between two tries of a start that waits for the holder.
constexpr std::chrono::milliseconds kRetryPause{100};

} // namespace

SingleInstance::SingleInstance(QString applicationSupport, QObject* parent)
    : QObject(parent), applicationSupport_(std::move(applicationSupport)), lock_(instanceLockPath(applicationSupport_))
{}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(std::function<bool()> raise, std::chrono::milliseconds patience)
{
    const QDeadlineTimer deadline(patience);
    bool owner = lock_.tryLock();
    // Named once the lock has made the data folder's parent: a link on the way then resolves
    // as it does for every later start.
    QString socketPath;
    try {
        socketPath = handOverSocketPath(applicationSupport_);
    } catch (const core::Error& error) {
        core::AppLogger::instance().warning(QStringLiteral("No hand-over channel: ") + error.message());
    }
    while (!owner) {
        if (!socketPath.isEmpty() && requestRaise(socketPath, std::chrono::milliseconds(deadline.remainingTime()))) {
            return Claim::HandedOver;
        }
        if (deadline.hasExpired()) return Claim::Unanswered;
        QThread::msleep(std::min<qint64>(kRetryPause.count(), deadline.remainingTime()));
        owner = lock_.tryLock();
    }
    if (!socketPath.isEmpty()) answerLaterStarts(socketPath, std::move(raise));
    return Claim::Owner;
}

bool SingleInstance::lockAlone()
{
    return lock_.tryLock();
}

void SingleInstance::answerLaterStarts(const QString& socketPath, std::function<bool()> raise)
{
    auto* server = new HandOverServer(socketPath, std::move(raise), this);
    try {
        server->listen();
    } catch (const core::Error& error) {
        // The data stays guarded; a later start just cannot bring this window forward.
        delete server;
        core::AppLogger::instance().warning(QStringLiteral("Later starts cannot hand over: ") + error.message());
    }
}

} // namespace parlavox::application
