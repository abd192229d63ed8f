/*
 * Keeps listeners in a shared map that is their lasting owner, while add posts a zero-delay timer
 * holding weak pointers to them. Erasing a map entry is therefore enough to stop a delivery that
 * is already posted.
 */
#include "app/application/transcription_outcomes.h"

#include "app/core/app_error.h"
#include "app/core/app_logger.h"

#include <QTimer>

#include <vector>

namespace parlavox::application {

core::Subscription TranscriptionOutcomes::subscribe(Listener listener)
{
    const quint64 key = nextKey_++;
    listeners_->emplace(key, std::make_shared<Listener>(std::move(listener)));
    // Held weakly, so a subscription that outlives the stream finds no map and does nothing.
    std::weak_ptr<Listeners> listeners = listeners_;
    return core::Subscription([listeners, key] {
        if (const auto alive = listeners.lock()) alive->erase(key);
    });
}

void TranscriptionOutcomes::add(TranscriptionOutcome outcome)
{
    if (closed_) return;
    // The listeners of this moment, each skipped when it cancels before delivery.
    std::vector<std::weak_ptr<Listener>> receivers;
    for (const auto& [key, listener] : *listeners_) receivers.push_back(listener);
    if (receivers.empty()) return;
    QTimer::singleShot(0, this, [receivers = std::move(receivers), outcome = std::move(outcome)] {
        for (const auto& receiver : receivers) {
            // The lock keeps the callback alive while it runs, even if it cancels its own
            // subscription.
            const auto listener = receiver.lock();
            if (!listener) continue;
            try {
                (*listener)(outcome);
            } catch (...) {
                core::AppLogger::instance().error(QStringLiteral("A transcription outcome listener failed"),
                                                  core::failureText(std::current_exception()));
            }
        }
    });
}

void TranscriptionOutcomes::close()
{
    closed_ = true;
    // Also drops deliveries still waiting in the event loop, since their weak pointers expire.
    listeners_->clear();
}

} // namespace parlavox::application
