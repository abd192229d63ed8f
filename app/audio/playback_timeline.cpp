/*
 * Lays the takes of a report end to end and converts between an offset in one take and a position
 * in the whole. The builder gives each take the running sum of the durations before it as its
 * start, and the lookups walk the entries in order. A changed duration yields a new timeline; the
 * existing one stays as it is.
 */
#include "playback_timeline.h"

#include "app/core/report.h"

#include <algorithm>

namespace parlavox::audio {

// Starts are taken as given and only durations are summed, so total() is the end of the last entry
// only if the entries begin at 0 and leave no gaps.
PlaybackTimeline::PlaybackTimeline(QList<PlaybackTimelineEntry> entries) : entries_(std::move(entries))
{
    for (const auto& entry : entries_) total_ += entry.duration;
}

std::optional<PlaybackTimelineEntry> PlaybackTimeline::entryOf(const QString& takeId) const
{
    for (const auto& entry : entries_) {
        if (entry.takeId == takeId) return entry;
    }
    return std::nullopt;
}

// The last take and an unknown id both give none.
std::optional<PlaybackTimelineEntry> PlaybackTimeline::entryAfter(const QString& takeId) const
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].takeId == takeId)
            return i + 1 < entries_.size() ? std::optional(entries_[i + 1]) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<Microseconds> PlaybackTimeline::takeStart(const QString& takeId) const
{
    const auto entry = entryOf(takeId);
    return entry ? std::optional(entry->start) : std::nullopt;
}

std::optional<Microseconds> PlaybackTimeline::takeEnd(const QString& takeId) const
{
    const auto entry = entryOf(takeId);
    return entry ? std::optional(entry->end()) : std::nullopt;
}

std::optional<Microseconds> PlaybackTimeline::globalPosition(const QString& takeId, Microseconds offset) const
{
    const auto entry = entryOf(takeId);
    if (!entry) return std::nullopt;
    // With a take from 10 s to 14 s, an offset of 7 s gives 14 s.
    return entry->start + std::clamp(offset, Microseconds{0}, entry->duration);
}

std::optional<std::pair<Microseconds, QString>> PlaybackTimeline::locate(Microseconds position) const
{
    if (entries_.isEmpty()) return std::nullopt;
    position = std::max(position, Microseconds{0});
    for (const auto& entry : entries_) {
        // The end is exclusive, so a boundary belongs to the later take: with takes of 4 s and 6
        // s, position 4 s is offset 0 of the second.
        if (entry.start <= position && position < entry.end()) return std::pair(position - entry.start, entry.takeId);
    }
    const auto& last = entries_.last();
    return std::pair(last.duration, last.takeId);
}

PlaybackTimeline PlaybackTimeline::withTakeDuration(const QString& takeId, Microseconds duration) const
{
    const auto entry = entryOf(takeId);
    // Refusing zero and negative lengths keeps every duration above zero.
    if (!entry || duration.count() <= 0 || entry->duration == duration) return *this;
    QList<PlaybackTimelineEntry> rebuilt;
    Microseconds start{0};
    for (const auto& e : entries_) {
        // Comparing the start too limits the change to the entry found above if an id occurs
        // twice.
        const Microseconds length = e.takeId == takeId && e.start == entry->start ? duration : e.duration;
        rebuilt.append({e.takeId, start, length});
        start += length;
    }
    return PlaybackTimeline(std::move(rebuilt));
}

PlaybackTimeline buildPlaybackTimeline(const core::Report& report, const QHash<QString, Microseconds>& overrides)
{
    QList<PlaybackTimelineEntry> entries;
    Microseconds start{0};
    for (const auto& take : report.transcriptions) {
        if (take->audioState != core::TakeAudioState::stored && take->audioState != core::TakeAudioState::unknown)
            continue;
        // An override wins even when it is zero, and the take is then left out.
        const Microseconds duration = overrides.contains(take->id) ? overrides.value(take->id)
                                                                   : take->duration.value_or(Microseconds{0});
        // A take without length would cover no position, so locate() could never find it.
        if (duration.count() <= 0) continue;
        entries.append({take->id, start, duration});
        start += duration;
    }
    return PlaybackTimeline(std::move(entries));
}

} // namespace parlavox::audio
