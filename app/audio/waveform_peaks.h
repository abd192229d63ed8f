#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace parlavox::audio {

inline constexpr int kMaxWaveformPeaks = 2000;

// Loudness of a take over time: at most 2000 RMS bins normalised to the loudest (all zeros
// when silent). Empty when there is nothing to draw. Never fails.
QList<double> waveformPeaksFromBytes(const QByteArray& bytes);

// Reads the file itself, so it can run on a worker with nothing shared. Never fails.
QList<double> computeWaveformPeaks(const QString& path);

// computeWaveformPeaks on a short-lived background worker.
QCoro::Task<QList<double>> computeWaveformPeaksInBackground(QString path);

} // namespace parlavox::audio
