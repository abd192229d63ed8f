#pragma once

#include "app/audio/audio_player.h"
#include "app/audio/playback_timeline.h"
#include "app/core/liveness_guard.h"
#include "app/core/reactive_controller.h"

#include <QHash>
#include <QObject>
#include <QProperty>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace parlavox::core {
class Report;
}

namespace parlavox::audio {

class TakeAudioCache;

struct TakePlayerState {
    bool isPlaying = false;
    Microseconds position{0};
    Microseconds duration{0};
    std::optional<QString> takeId;
    Microseconds takeOffset{0};
    double rate = 1.0;
    bool isLoading = false;
    std::optional<QString> errorKey;

    // Every field not given is kept, except errorKey, which becomes the given key or none.
    struct Changes {
        std::optional<bool> isPlaying = std::nullopt;
        std::optional<Microseconds> position = std::nullopt;
        std::optional<Microseconds> duration = std::nullopt;
        std::optional<std::optional<QString>> takeId = std::nullopt;
        std::optional<Microseconds> takeOffset = std::nullopt;
        std::optional<bool> isLoading = std::nullopt;
        std::optional<QString> errorKey = std::nullopt;
    };
    TakePlayerState copyWith(const Changes& changes) const;

    bool operator==(const TakePlayerState&) const = default;
};

inline const QString kPlaybackNoAudioKey = QStringLiteral("errorPlaybackNoAudioDescription");
inline const QString kPlaybackFailedKey = QStringLiteral("errorPlaybackFailedDescription");
// The take's audio could not be written out for playback: the audio cache is full.
inline const QString kPlaybackCacheFullKey = QStringLiteral("errorPlaybackCacheFullDescription");

// Plays the takes of a report as one recording: positions are on the report's timeline, the
// next take starts when one ends, a take's own play button plays only that take. Operations
// never throw; failures show as the state's error key. UI thread only.
class TakePlayer : public QObject, public core::ReactiveController {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)

public:
    // Plays through Qt Multimedia when no player is given.
    explicit TakePlayer(TakeAudioCache& cache, std::unique_ptr<AudioPlayer> player = {}, QObject* parent = nullptr);
    ~TakePlayer() override;

    QCoro::Task<> syncReport(std::shared_ptr<core::Report> report);
    QCoro::Task<> toggleTake(QString takeId);
    QCoro::Task<> seekFraction(QString takeId, double fraction);
    QCoro::Task<> seek(Microseconds position);
    QCoro::Task<> playFrom(Microseconds position);
    QCoro::Task<> pause();
    QCoro::Task<> stop();
    void dispose();

    TakePlayerState state() const { return state_.value(); }
    QBindable<TakePlayerState> bindableState() { return &state_; }
    bool isPlaying() const { return state().isPlaying; }
    const PlaybackTimeline& timeline() const { return timeline_; }
    // Lengths of a report's takes are still being read from their files.
    bool isRefreshingDurations() const { return refreshes_ > 0; }

Q_SIGNALS:
    void stateChanged();

private:
    void publish(TakePlayerState::Changes changes);
    void publishState(TakePlayerState::Changes changes = {});
    QCoro::Task<> refreshDurations(std::shared_ptr<core::Report> report);
    void applyTakeDuration(const QString& takeId, Microseconds duration);
    void onPosition(Microseconds offset);
    void onDuration(Microseconds length);
    void onCompleted();

    TakeAudioCache& cache_;
    std::unique_ptr<AudioPlayer> player_;
    PlaybackTimeline timeline_;
    std::optional<QString> reportId_;
    std::optional<QString> loadedTakeId_;
    std::optional<QString> singleTakeId_;
    std::optional<QString> pendingDurationTakeId_;
    quint64 generation_ = 0;
    int refreshes_ = 0;
    QHash<QString, Microseconds> durationOverrides_;

    Q_OBJECT_BINDABLE_PROPERTY(TakePlayer, TakePlayerState, state_, &TakePlayer::stateChanged)
    // Last: awaits still in flight when the player goes end where they wait.
    core::Lifetime lifetime_;
};

} // namespace parlavox::audio
