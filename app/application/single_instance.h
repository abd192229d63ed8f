#pragma once

#include "app/application/instance_lock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace parlavox::application {

// One running application per user data folder. The first start holds the folder's instance
// lock as long as this object lives and answers the hand-over channel; a later start asks it
// to bring its window to the front instead of opening the same data a second time.
class SingleInstance : public QObject {
public:
    enum class Claim {
        Owner,      // the lock is ours: start
        HandedOver, // the running application brings its window to the front: end
        Unanswered, // another start holds the lock and does not answer: end
    };

    explicit SingleInstance(QString applicationSupport, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock when free and then answers later starts with `raise` (false while the
    // application ends: the later start then waits for the lock). Otherwise asks the
    // holder to raise its window, again and again within `patience`: a holder just starting
    // may not listen yet, one closing frees the lock soon. Blocks meanwhile. Throws
    // core::Error when the lock file cannot be used.
    Claim claim(std::function<bool()> raise, std::chrono::milliseconds patience);

    // Only the lock, without the channel (the wipe): false when a running application holds it.
    bool lockAlone();

private:
    void answerLaterStarts(const QString& socketPath, std::function<bool()> raise);

    QString applicationSupport_;
    InstanceLock lock_;
};

} // namespace parlavox::application
