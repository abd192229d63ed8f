#pragma once

#include "app/core/take_audio_state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace parlavox::audio {

// Largest take WAV stored in the database; a file of exactly this size is stored.
inline constexpr qint64 kTakeAudioSizeCap = 200ll * 1024 * 1024;

// A take's audio read for storage: the whole file when stored, else why not.
struct TakeAudioPayload {
    std::optional<QByteArray> bytes;
    core::TakeAudioState audioState = core::TakeAudioState::missing;

    static const TakeAudioPayload& missing();
    static const TakeAudioPayload& oversize();
};

// Reads a take's WAV on a worker. Never fails: a vanished, empty or unreadable file is
// missing (unreadable with a warning), a file above the cap is oversize (with a warning).
QCoro::Task<TakeAudioPayload> readTakeAudioPayload(QString path);

} // namespace parlavox::audio
