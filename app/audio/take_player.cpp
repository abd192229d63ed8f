/*
 * Maps the offsets a single-file player reports onto a whole report's timeline and publishes the
 * result as one state value. syncReport builds the timeline; playFrom finds the take at a
 * position, gets its file from the cache and starts the player, whose signals return through
 * onPosition, onDuration and onCompleted. loadedTakeId_ names the take the player holds,
 * singleTakeId_ one that must stop at its own end. Each playFrom and stop raises generation_, by
 * which a playFrom that waited notices it has been overtaken.
 */
#include "take_player.h"

#include "app/audio/take_audio_cache.h"
#include "app/audio/wav_audio_player.h"
#include "app/core/async.h"
#include "app/core/app_logger.h"
#include "app/core/error.h"
#include "app/core/liveness_guard.h"
#include "app/core/report.h"

#include <cmath>

namespace parlavox::audio {

namespace {

using core::AppLogger;

} // namespace

TakePlayerState TakePlayerState::copyWith(const Changes& changes) const
{
    TakePlayerState next = *this;
    if (changes.isPlaying) next.isPlaying = *changes.isPlaying;
    if (changes.position) next.position = *changes.position;
    if (changes.duration) next.duration = *changes.duration;
    // Two layers of optional: an empty outer one keeps the take, an outer one holding none clears
    // it.
    if (changes.takeId) next.takeId = *changes.takeId;
    if (changes.takeOffset) next.takeOffset = *changes.takeOffset;
    if (changes.isLoading) next.isLoading = *changes.isLoading;
    next.rate = 1.0;
    next.errorKey = changes.errorKey;
    return next;
}

TakePlayer::TakePlayer(TakeAudioCache& cache, std::unique_ptr<AudioPlayer> player, QObject* parent)
    : QObject(parent), cache_(cache), player_(player ? std::move(player) : std::make_unique<WavAudioPlayer>())
{
    addSubscription(connect(player_.get(), &AudioPlayer::positionChanged, this, &TakePlayer::onPosition));
    addSubscription(connect(player_.get(), &AudioPlayer::durationChanged, this, &TakePlayer::onDuration));
    addSubscription(connect(player_.get(), &AudioPlayer::completed, this, &TakePlayer::onCompleted));
}

TakePlayer::~TakePlayer() = default;

void TakePlayer::publish(TakePlayerState::Changes changes)
{
    // The total comes from the timeline, so a duration passed in is overwritten. Any publish
    // without an error key also clears the one shown before.
    changes.duration = timeline_.total();
    state_.setValue(state().copyWith(changes));
}

void TakePlayer::publishState(TakePlayerState::Changes changes)
{
    TakePlayerState next = state().copyWith(changes);
    if (next.takeId) {
        // The take and its offset are what stays put when lengths change, so the position is
        // derived from them again: if a take's start moves from 10 s to 12 s, offset 3 s moves
        // from 13 s to 15 s. A take no longer on the timeline leaves the position as it was.
        if (const auto position = timeline_.globalPosition(*next.takeId, next.takeOffset)) next.position = *position;
    }
    next.duration = timeline_.total();
    state_.setValue(next);
}

QCoro::Task<> TakePlayer::syncReport(std::shared_ptr<core::Report> report)
{
    // The same report with changed takes: playback goes on and the lengths read so far are kept.
    if (reportId_ == report->id) {
        timeline_ = buildPlaybackTimeline(*report, durationOverrides_);
        publishState();
        core::startDetached(refreshDurations(report), QStringLiteral("Reading the take durations"));
        co_return;
    }
    // Another report: stopping first makes a playFrom that still waits for a file give up, before
    // the timeline under it is replaced.
    auto stopping = stop();
    co_await core::whileAlive(lifetime_, stopping);
    reportId_ = report->id;
    durationOverrides_.clear();
    timeline_ = buildPlaybackTimeline(*report);
    TakePlayerState fresh;
    fresh.duration = timeline_.total();
    state_.setValue(fresh);
    core::startDetached(refreshDurations(report), QStringLiteral("Reading the take durations"));
}

QCoro::Task<> TakePlayer::refreshDurations(std::shared_ptr<core::Report> report)
{
    // A counter rather than a flag, since each syncReport starts a run and runs can overlap.
    ++refreshes_;
    bool changed = false;
    // A copy: takes may be added or removed while a duration is read.
    const QList<core::TranscriptionPtr> takes = report->transcriptions;
    for (const auto& take : takes) {
        if (take->audioState != core::TakeAudioState::stored && take->audioState != core::TakeAudioState::unknown)
            continue;
        // Playback may have supplied this length already, or an earlier run read it.
        if (durationOverrides_.contains(take->id)) continue;
        auto reading = cache_.durationOf(take->id);
        const std::optional<Microseconds> duration = co_await core::whileAlive(lifetime_, reading);
        if (duration && duration->count() > 0) {
            durationOverrides_.insert(take->id, *duration);
            changed = true;
        }
    }
    // One rebuild after the loop, so the timeline shifts once instead of once per take. The report
    // may have been switched during the waits, and then the timeline belongs to another one.
    if (changed && reportId_ == report->id) {
        timeline_ = buildPlaybackTimeline(*report, durationOverrides_);
        publishState();
    }
    --refreshes_;
}

void TakePlayer::applyTakeDuration(const QString& takeId, Microseconds duration)
{
    // Remembered even when the timeline lacks the take or already agrees, so that the next rebuild
    // in syncReport uses it.
    durationOverrides_.insert(takeId, duration);
    const auto entry = timeline_.entryOf(takeId);
    if (entry && entry->duration != duration) {
        timeline_ = timeline_.withTakeDuration(takeId, duration);
        publishState();
    }
}

QCoro::Task<> TakePlayer::toggleTake(QString takeId)
{
    const auto entry = timeline_.entryOf(takeId);
    if (!entry) {
        publish({.errorKey = kPlaybackNoAudioKey});
        co_return;
    }
    const TakePlayerState current = state();
    if (current.isPlaying && current.takeId == takeId) {
        auto pausing = pause();
        co_await core::whileAlive(lifetime_, pausing);
        co_return;
    }
    // For a take from 10 s to 25 s, a position of 14 s resumes there, while 25 s, where a finished
    // take rests, starts again at 10 s.
    const Microseconds start = current.takeId == takeId && current.position < entry->end() ? current.position
                                                                                           : entry->start;
    // Set before playFrom, because onPosition and onCompleted consult it once sound starts. Going
    // through seek instead would clear it.
    singleTakeId_ = takeId;
    auto playing = playFrom(start);
    co_await core::whileAlive(lifetime_, playing);
}

QCoro::Task<> TakePlayer::seekFraction(QString takeId, double fraction)
{
    const auto start = timeline_.takeStart(takeId);
    const auto end = timeline_.takeEnd(takeId);
    if (!start || !end) co_return;
    // Fractions outside 0 to 1 land on the take's edges. In a take from 10 s to 30 s, 0.25 gives 5
    // s of span and so a seek to 15 s.
    const double span = double((*end - *start).count()) * std::clamp(fraction, 0.0, 1.0);
    auto seeking = seek(*start + Microseconds(std::llround(span)));
    co_await core::whileAlive(lifetime_, seeking);
}

QCoro::Task<> TakePlayer::seek(Microseconds position)
{
    if (timeline_.isEmpty()) co_return;
    // Seeking ends single-take playback: from here on the takes after this one play too.
    singleTakeId_.reset();
    if (state().isPlaying) {
        auto playing = playFrom(position);
        co_await core::whileAlive(lifetime_, playing);
        co_return;
    }
    const auto located = timeline_.locate(position);
    publishState({.takeId = located->second, .takeOffset = located->first});
    // The player can move only within the file it holds. For another take the published place is
    // enough, as playFrom loads the file and seeks in it later.
    if (located->second == loadedTakeId_) {
        try {
            auto seeking = player_->seek(located->first);
            co_await core::whileAlive(lifetime_, seeking);
        } catch (const std::exception& error) {
            AppLogger::instance().warning(QStringLiteral("Could not seek: ") + core::failureText(error));
        }
    }
}

QCoro::Task<> TakePlayer::playFrom(Microseconds position)
{
    const auto located = timeline_.locate(position);
    if (!located) {
        publish({.errorKey = kPlaybackNoAudioKey});
        co_return;
    }
    const quint64 generation = ++generation_;
    const auto [offset, takeId] = *located;
    // A take already in the player skips materialising and loading, and goes straight to the seek.
    const bool load = loadedTakeId_ != takeId;
    publishState({.takeId = takeId, .takeOffset = offset, .isLoading = load});
    try {
        if (load) {
            auto materialising = cache_.materialise(takeId);
            const std::optional<QString> file = co_await core::whileAlive(lifetime_, materialising);
            // A newer playFrom or a stop came during the wait; its state must not be overwritten,
            // so this one leaves without publishing.
            if (generation != generation_) co_return;
            if (!file) {
                // Forgotten so that the next attempt loads a file again, whichever take it asks
                // for.
                loadedTakeId_.reset();
                publish({.isPlaying = false,
                         .isLoading = false,
                         .errorKey = cache_.lackedRoomFor(takeId) ? kPlaybackCacheFullKey : kPlaybackNoAudioKey});
                co_return;
            }
            auto loading = player_->setSource(*file);
            co_await core::whileAlive(lifetime_, loading);
            loadedTakeId_ = takeId;
            pendingDurationTakeId_ = takeId;
            auto rating = player_->setPlaybackRate(1.0);
            co_await core::whileAlive(lifetime_, rating);
            auto reading = cache_.durationOf(takeId);
            if (const std::optional<Microseconds> duration = co_await core::whileAlive(lifetime_, reading))
                applyTakeDuration(takeId, *duration);
        }
        // Needed after a load as well, since a new source begins at its first sample and not at
        // the offset asked for.
        auto seeking = player_->seek(offset);
        co_await core::whileAlive(lifetime_, seeking);
        if (generation != generation_) co_return;
        auto resuming = player_->resume();
        co_await core::whileAlive(lifetime_, resuming);
        publish({.isPlaying = true, .isLoading = false});
    } catch (const std::exception& error) {
        AppLogger::instance().error(QStringLiteral("Playback failed: ") + core::failureText(error));
        loadedTakeId_.reset();
        publish({.isPlaying = false, .isLoading = false, .errorKey = kPlaybackFailedKey});
    }
}

QCoro::Task<> TakePlayer::pause()
{
    try {
        auto pausing = player_->pause();
        co_await core::whileAlive(lifetime_, pausing);
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Could not pause playback: ") + core::failureText(error));
    }
    // Also reached when the player failed to pause: the state shows paused either way.
    publish({.isPlaying = false});
}

QCoro::Task<> TakePlayer::stop()
{
    // Raised and cleared before the wait below, so that a pending playFrom gives up and late
    // position signals find no loaded take.
    ++generation_;
    singleTakeId_.reset();
    pendingDurationTakeId_.reset();
    loadedTakeId_.reset();
    try {
        auto stopping = player_->stop();
        co_await core::whileAlive(lifetime_, stopping);
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Could not stop playback: ") + core::failureText(error));
    }
    // publish and not publishState: the take id stays in the state, and publishState would work
    // the position out from it again and undo the zero.
    publish({.isPlaying = false, .position = Microseconds{0}});
}

void TakePlayer::onPosition(Microseconds offset)
{
    if (!loadedTakeId_ || !timeline_.entryOf(*loadedTakeId_)) return;
    const QString loaded = *loadedTakeId_;
    if (singleTakeId_) {
        if (const auto single = timeline_.entryOf(*singleTakeId_)) {
            const auto mapped = timeline_.globalPosition(loaded, offset);
            if (mapped && *mapped >= single->end()) {
                // Cleared before pausing, because WavAudioPlayer's pause emits a position itself
                // and would enter this branch a second time. The end is published after pause has
                // started, so it replaces that last position.
                singleTakeId_.reset();
                core::startDetached(pause(), QStringLiteral("Pausing at the end of the take"));
                publish({.position = single->end(), .takeOffset = single->duration});
                return;
            }
        }
    }
    publish({.position = *timeline_.globalPosition(loaded, offset), .takeOffset = offset});
}

void TakePlayer::onDuration(Microseconds length)
{
    if (!pendingDurationTakeId_) return;
    // Taking the id out lets one load accept one reported length at most. A length already known
    // from the cache wins over the player's.
    const QString takeId = *std::exchange(pendingDurationTakeId_, std::nullopt);
    if (length.count() > 0 && !durationOverrides_.contains(takeId)) applyTakeDuration(takeId, length);
}

void TakePlayer::onCompleted()
{
    // Already paused (a single take stopped at its end just before): nothing goes on.
    if (!loadedTakeId_ || !state().isPlaying) return;
    const QString loaded = *loadedTakeId_;
    if (singleTakeId_ == loaded) {
        singleTakeId_.reset();
        // The position rests on the take's end, from which toggleTake starts the take over.
        publish({.isPlaying = false, .position = timeline_.takeEnd(loaded).value_or(state().position)});
        return;
    }
    // isPlaying stays true while the next take loads, so moving from take to take does not show as
    // a pause.
    if (const auto next = timeline_.entryAfter(loaded)) {
        core::startDetached(playFrom(next->start), QStringLiteral("Playing the next take"));
        return;
    }
    publish({.isPlaying = false, .position = timeline_.total()});
}

void TakePlayer::dispose()
{
    ReactiveController::dispose();
    player_->dispose();
}

} // namespace parlavox::audio
