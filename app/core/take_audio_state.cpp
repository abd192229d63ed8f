/*
 * Converts audio states to and from text, the parser comparing against the writer's own names so
 * that both directions agree.
 */
#include "app/core/take_audio_state.h"

namespace parlavox::core {

QString takeAudioStateName(TakeAudioState state)
{
    switch (state) {
    case TakeAudioState::unknown: return QStringLiteral("unknown");
    case TakeAudioState::stored: return QStringLiteral("stored");
    case TakeAudioState::oversize: return QStringLiteral("oversize");
    case TakeAudioState::missing: return QStringLiteral("missing");
    case TakeAudioState::none: return QStringLiteral("none");
    }
    return {};
}

TakeAudioState parseTakeAudioState(const QString& text)
{
    // The value unknown is not listed because it is the fallback below, so the text "unknown"
    // still gives it.
    for (auto state :
         {TakeAudioState::stored, TakeAudioState::oversize, TakeAudioState::missing, TakeAudioState::none}) {
        if (text == takeAudioStateName(state)) return state;
    }
    return TakeAudioState::unknown;
}

} // namespace parlavox::core
