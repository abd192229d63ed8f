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
// How many filter weights resampleTo16k keeps in memory for that many samples at that rate, at
// most: a table of one period of output positions when the rate has a short one and the audio
// is long enough for it to pay, bounded whatever the rate; 0 when it computes them in place.
std::size_t resamplerTableWeights(int sampleRate, std::size_t inputLength);
double blackmanSincWeight(int halfWidth, double distance, double cutoff);

} // namespace parlavox::speech
