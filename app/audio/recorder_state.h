#pragma once

#include <QString>

namespace parlavox::audio {

// The dictation recorder's state. The order is relied on by the overlay panel.
enum class RecorderState { idle, recording, paused };

inline QString recorderStateName(RecorderState state)
{
    switch (state) {
    case RecorderState::idle: return QStringLiteral("idle");
    case RecorderState::recording: return QStringLiteral("recording");
    case RecorderState::paused: return QStringLiteral("paused");
    }
    return {};
}

// "RecorderState.idle"
inline QString toString(RecorderState state)
{
    return QStringLiteral("RecorderState.") + recorderStateName(state);
}

} // namespace parlavox::audio
