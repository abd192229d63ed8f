#pragma once

#include <QString>

namespace parlavox::core {

// Whether a take's audio is stored. Stored by its value name.
enum class TakeAudioState { unknown, stored, oversize, missing, none };

QString takeAudioStateName(TakeAudioState state);
// The value whose name equals the text exactly; anything else (or nothing) is unknown.
TakeAudioState parseTakeAudioState(const QString& text);

} // namespace parlavox::core
