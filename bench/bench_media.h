#pragma once

// The inputs several benchmarks build: synthetic French speech (espeak-ng, then sox) and
// generated whisper models (tools/make_whisper_model.py). A tool that fails ends the program.

#include "tests/support/run_program.h"

#include <QString>
#include <QStringList>

namespace parlavox::testing {

// The dictation the benchmarks speak: about five seconds of French.
inline const QString dictatedSentence = QStringLiteral(
    "Le patient présente une douleur thoracique depuis trois jours, sans fièvre. "
    "L'examen clinique est normal et la tension artérielle est de douze sur huit.");

// Writes the sentence spoken by espeak-ng (22,050 Hz mono WAV) to wav.
inline void speakSentence(const QString& wav)
{
    runProgram(QStringLiteral("espeak-ng"),
               {QStringLiteral("-v"), QStringLiteral("fr"), QStringLiteral("-w"), wav, dictatedSentence});
}

// The first `seconds` of `repeats` more copies of spoken after itself, as a take is recorded
// (16 kHz mono 16-bit): a WAV file, or bare samples when destination ends in ".raw".
inline void writeTakeAudio(const QString& spoken, const QString& destination, int repeats, int seconds)
{
    QStringList arguments{spoken,
                          QStringLiteral("-r"),
                          QStringLiteral("16000"),
                          QStringLiteral("-c"),
                          QStringLiteral("1"),
                          QStringLiteral("-b"),
                          QStringLiteral("16")};
    if (destination.endsWith(QStringLiteral(".raw"))) {
        arguments << QStringLiteral("-e") << QStringLiteral("signed-integer") << QStringLiteral("-t")
                  << QStringLiteral("raw");
    }
    arguments << destination;
    if (repeats > 0) arguments << QStringLiteral("repeat") << QString::number(repeats);
    arguments << QStringLiteral("trim") << QStringLiteral("0") << QString::number(seconds);
    runProgram(QStringLiteral("sox"), arguments);
}

// The dimensions of whisper base (512 wide, 6 layers) for makeWhisperModel.
inline const QStringList whisperBaseDimensions{
    QStringLiteral("--width"),        QStringLiteral("512"), QStringLiteral("--heads"),       QStringLiteral("8"),
    QStringLiteral("--audio-layers"), QStringLiteral("6"),   QStringLiteral("--text-layers"), QStringLiteral("6")};

// Writes a whisper model with random weights and the given dimensions to path.
inline void makeWhisperModel(const QString& path, const QStringList& dimensions)
{
    runProgram(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(PARLAVOX_TOOLS_DIR "/make_whisper_model.py"), path} + dimensions);
}

} // namespace parlavox::testing
