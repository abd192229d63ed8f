#pragma once

#include "wav_format.h"

#include <QCoroTask>

namespace parlavox::audio {

enum class WavRepairOutcome { intact, repaired, unrepairable };

// "WavRepairOutcome.intact", ...
QString toString(WavRepairOutcome outcome);

// Checks a finished take against the time measured while recording and rewrites a wrong
// header; never throws.
// - `knownSampleRate` empty: the header is of unknown origin. When its duration is not
//   plausible, the 16-bit mono samples are re-timed to the nearest standard rate.
// - `knownSampleRate` given: the recorder wrote the header at that rate, so the rate is right
//   by construction; only wrong sizes (an unpatched or overlong data chunk, a wrong RIFF size)
//   are rewritten, and a shortfall of samples never changes the rate.
QCoro::Task<WavRepairOutcome> checkRecordingHeader(QString path, std::optional<Microseconds> measured,
                                                   std::optional<int> knownSampleRate = std::nullopt);

// Replaces the file at `path` with a canonical mono 16-bit header and `payload`, through a
// temporary file with the suffix ".repair" and an atomic rename. Throws on file errors.
QCoro::Task<> rewriteWavHeader(QString path, QByteArray payload, qint64 sampleRate);

} // namespace parlavox::audio
