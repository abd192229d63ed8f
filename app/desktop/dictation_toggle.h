#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace parlavox::desktop {

// What the global hot key needs of the dictation workflow; the application's dictation
// controller provides it.
class DictationToggle {
public:
    virtual ~DictationToggle() = default;
    // A take is in progress: recording, paused, or a recording file not yet queued.
    virtual bool hasTakeInProgress() const = 0;
    // Starts a recording when idle, otherwise stops and queues the take. Answers the
    // description key of an error, or none.
    virtual QCoro::Task<std::optional<QString>> toggle(QString language, QString title) = 0;
};

} // namespace parlavox::desktop
