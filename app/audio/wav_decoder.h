#pragma once

#include "pcm_audio.h"
#include "wav_format.h"

#include <QByteArrayView>

namespace parlavox::audio {

// Whether decodeWavSample reads this encoding: 8/16/24/32-bit PCM or 32/64-bit IEEE float.
bool canDecodeWavSamples(int formatTag, int bitsPerSample);

// One sample at a byte offset as a double, nominally -1..1. Throws WavFormatError for an
// encoding other than 8/16/24/32-bit PCM or 32/64-bit IEEE float, or a read past the bytes.
double decodeWavSample(QByteArrayView view, qint64 offset, int formatTag, int bitsPerSample);

// The whole file as mono floats (channels averaged) at its own rate. Throws WavFormatError.
PcmAudio decodeWavToMono(const QByteArray& bytes);

} // namespace parlavox::audio
