#pragma once

#include "app/speech/transcription_types.h"

#include <span>
#include <vector>

namespace parlavox::speech {

inline constexpr int kDecoderSampleRate = 16000;

// Any audio source as 16 kHz mono floats. A missing or unreadable WAV file, or audio at a rate
// outside audio::isUsableSampleRate, throws audio::WavFormatError.
PcmAudio loadPcmAudio(const AudioSource& source);
// Throws audio::WavFormatError for a rate outside audio::isUsableSampleRate.
void requireUsableRate(qint64 sampleRate);

// Windowed-sinc (Blackman) resampling to 16 kHz, computed in double precision.
std::vector<float> resampleTo16k(std::span<const float> samples, int sampleRate);
double blackmanSincWeight(int halfWidth, double distance, double cutoff);

} // namespace parlavox::speech
