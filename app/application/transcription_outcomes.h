#pragma once

#include "app/core/reactive_controller.h"
#include "app/core/transcription.h"
#include "app/core/dictation_target_arming.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace parlavox::application {

// A finished transcription with the target captured when its dictation started.
struct TranscriptionOutcome {
    core::TranscriptionPtr transcription;
    std::optional<core::DictationTargetArming> dictationTarget;
};

// A broadcast stream of outcomes. Each outcome goes, through the event loop, to the listeners
// subscribed when it was added; a later listener misses it. A listener's exception is logged
// and goes no further. UI thread only.
class TranscriptionOutcomes : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(const TranscriptionOutcome&)>;

    using QObject::QObject;

    core::Subscription subscribe(Listener listener);
    // Nothing happens once the stream is closed.
    void add(TranscriptionOutcome outcome);
    void close();
    bool isClosed() const { return closed_; }
    bool hasListeners() const { return !listeners_->empty(); }

private:
    using Listeners = std::map<quint64, std::shared_ptr<Listener>>;

    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    quint64 nextKey_ = 0;
    bool closed_ = false;
};

} // namespace parlavox::application
