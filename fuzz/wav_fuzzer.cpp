// WAV files as the take cache, the audio import and the waveform read them.
#include "app/audio/wav_decoder.h"
#include "app/audio/wav_format.h"
#include "app/audio/waveform_peaks.h"
#include "fuzz_input.h"

#include <cmath>

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::FuzzInput(data, size).rest();
    try {
        const audio::WavInfo info = audio::parseWavHeader(bytes);
        if (info.dataOffset < 0 || info.dataLength < 0 || info.dataOffset + info.dataLength > bytes.size())
            __builtin_trap(); // the samples lie inside the bytes
        (void)audio::wavDuration(info);
    } catch (const audio::WavFormatError&) {
    }
    (void)audio::wavDurationOfHead(bytes.first(std::min<qsizetype>(bytes.size(), 65536)), bytes.size() * 3);
    try {
        (void)audio::decodeWavToMono(bytes);
    } catch (const audio::WavFormatError&) {
    }
    for (const double peak : audio::waveformPeaksFromBytes(bytes)) {
        if (!(peak >= 0.0 && peak <= 1.0)) __builtin_trap(); // peaks lie between 0 and 1
    }
    return 0;
}
