// Audio as the engines receive it: a WAV file on disk (a take, an import used as it is) or, when
// the first byte is odd, 16-bit samples in memory at a rate taken from the next four bytes.
#include "app/audio/wav_format.h"
#include "app/speech/pcm_audio_loader.h"
#include "fuzz_input.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("take.wav"));
    fuzz::FuzzInput input(data, size);
    const bool inMemory = input.takeByte() & 1;

    speech::AudioSource source;
    qint64 inputFrames = 0;
    if (inMemory) {
        QByteArray rate;
        for (int i = 0; i < 4; ++i) rate.append(char(input.takeByte()));
        const QByteArray bytes = input.rest();
        audio::PcmAudio pcm;
        pcm.sampleRate = qFromLittleEndian<qint32>(rate.constData());
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            pcm.samples.push_back(float(qFromLittleEndian<qint16>(bytes.constData() + i)) / 32768.0f);
        inputFrames = qint64(pcm.samples.size());
        source = speech::PcmAudioSource{std::move(pcm)};
    } else {
        const QByteArray bytes = input.rest();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            __builtin_trap(); // the harness itself could not write
        file.close();
        inputFrames = bytes.size(); // at least one byte per frame
        source = speech::WavFileAudioSource{path};
    }

    try {
        const audio::PcmAudio audio = speech::loadPcmAudio(source);
        if (audio.sampleRate != speech::kDecoderSampleRate) __builtin_trap();
        // The lowest usable rate is a quarter of 16 kHz: never more than four samples out per
        // sample in, so a small file never grows into a huge one.
        if (qint64(audio.samples.size()) > 4 * inputFrames + 1) __builtin_trap();
    } catch (const audio::WavFormatError&) {
        // A file or rate the engines cannot use is refused; that is the loader's answer.
    }
    return 0;
}
