#pragma once

#include "app/audio/wav_format.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace parlavox::core {
class Report;
}

namespace parlavox::audio {

// One take on the timeline; its duration is always above zero.
struct PlaybackTimelineEntry {
    QString takeId;
    Microseconds start{0};
    Microseconds duration{0};

    Microseconds end() const { return start + duration; }
    bool operator==(const PlaybackTimelineEntry&) const = default;
};

// The takes with audio of a report laid end to end, in report order.
class PlaybackTimeline {
public:
    PlaybackTimeline() = default;
    explicit PlaybackTimeline(QList<PlaybackTimelineEntry> entries);

    const QList<PlaybackTimelineEntry>& entries() const { return entries_; }
    Microseconds total() const { return total_; }
    bool isEmpty() const { return entries_.isEmpty(); }

    std::optional<PlaybackTimelineEntry> entryOf(const QString& takeId) const;
    std::optional<PlaybackTimelineEntry> entryAfter(const QString& takeId) const;
    std::optional<Microseconds> takeStart(const QString& takeId) const;
    std::optional<Microseconds> takeEnd(const QString& takeId) const;
    // Entry start + offset (clamped to the take); none when the take is absent.
    std::optional<Microseconds> globalPosition(const QString& takeId, Microseconds offset) const;
    // (offset in take, take id); before the start counts as 0, at or after the end as the
    // end of the last take.
    std::optional<std::pair<Microseconds, QString>> locate(Microseconds position) const;
    // The same timeline with one take's new length and every later start moved.
    PlaybackTimeline withTakeDuration(const QString& takeId, Microseconds duration) const;

    bool operator==(const PlaybackTimeline&) const = default;

private:
    QList<PlaybackTimelineEntry> entries_;
    Microseconds total_{0};
};

// Takes whose audio is stored or unknown, with the override, else the stored duration, when
// above zero.
PlaybackTimeline buildPlaybackTimeline(const core::Report& report, const QHash<QString, Microseconds>& overrides = {});

} // namespace parlavox::audio
