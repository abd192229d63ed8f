/*
 * Checks the header of a finished recording on a worker thread and, when it is wrong, replaces the
 * file with a fresh header over the same samples. The whole file is read into memory and parsed,
 * then one of two routes is taken. With a known sample rate, the header must match the bytes
 * exactly and the rate is never inferred; without one, the measured time decides whether the rate
 * is believable and which one replaces it. Both routes treat the data as 16-bit mono and share one
 * rewrite step. Failures while checking are logged and become an outcome, whereas the direct
 * rewrite lets them reach its awaiter.
 */
#include "wav_header_repair.h"

#include "app/core/error.h"
#include "app/audio/private_file.h"
#include "app/core/async.h"
#include "app/core/app_logger.h"

#include <QCoroFuture>
#include <QFile>
#include <QtEndian>
#include <QtConcurrent/QtConcurrentRun>

namespace parlavox::audio {

namespace {

using core::AppLogger;

// Blocks on file work, so it belongs on a worker. The payload must already be mono 16-bit samples,
// since the header says so whatever is passed.
void rewriteNow(const QString& path, const QByteArray& payload, qint64 sampleRate)
{
    replaceFileAtomically(path, path + QStringLiteral(".repair"),
                          {buildWavHeader(1, payload.size(), sampleRate), payload});
}

// Whether the header holds exactly what the recorder writes for these bytes.
bool sizesAndFormatMatch(const QByteArray& bytes, const WavInfo& info, int rate)
{
    // The size field sits in the 4 bytes before the samples. It is compared raw because the parser
    // replaces a size of 0 or an overlong one with the bytes available: an unpatched 0 over 32000
    // bytes shows up here as 0 against 32000.
    const qint64 declaredData = qFromLittleEndian<quint32>(bytes.constData() + info.dataOffset - 4);
    const qint64 declaredRiff = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The samples must also end the file, so a chunk after them counts as a mismatch. A matching
    // 32044-byte file has 32000 data bytes and a RIFF size of 32036.
    return info.formatTag == kWavFormatPcm && info.channels == 1 && info.bitsPerSample == 16 && info.sampleRate == rate
        && declaredData == info.dataLength && info.dataOffset + info.dataLength == bytes.size()
        && info.dataLength % 2 == 0 && declaredRiff == bytes.size() - 8;
}

WavRepairOutcome repairSizes(const QString& path, const QByteArray& bytes, const WavInfo& info,
                             std::optional<Microseconds> measured, int rate)
{
    // An odd last byte is half a sample and is dropped: 32001 bytes give 16000 frames, and 32000
    // bytes are written back.
    const qint64 frames = info.dataLength / 2;
    if (sizesAndFormatMatch(bytes, info, rate)) {
        // A disagreement with the clock is logged and changes nothing: the outcome stays intact,
        // because the rate is known.
        if (measured && measured->count() > 0 && !isHeaderDurationPlausible(wavDuration(info), *measured)) {
            AppLogger::instance().warning(
                QStringLiteral("Recording holds %1ms of samples at %2 Hz against %3ms measured; "
                               "header kept at its recorded rate.")
                    .arg(wavDuration(info).count() / 1000)
                    .arg(rate)
                    .arg(measured->count() / 1000));
        }
        return WavRepairOutcome::intact;
    }
    const qint64 declaredData = qFromLittleEndian<quint32>(bytes.constData() + info.dataOffset - 4);
    rewriteNow(path, bytes.mid(info.dataOffset, frames * 2), rate);
    // Logged after the replacement, so a rewrite that throws leaves no message claiming success;
    // checkNow catches it and reports unrepairable.
    AppLogger::instance().warning(QStringLiteral("Recording header announced %1 Hz and %2 data bytes over %3 bytes of "
                                                 "samples; header rewritten at the recorded %4 Hz, samples untouched.")
                                      .arg(info.sampleRate)
                                      .arg(declaredData)
                                      .arg(frames * 2)
                                      .arg(rate));
    return WavRepairOutcome::repaired;
}

// Works out the rate from the number of samples and the measured time. For 320000 bytes under a
// 48000 Hz mono 16-bit header, the declared 3.33 s is too far from a measured 10 s; 160000 frames
// / 10 s gives 16000 Hz, and the header is rewritten at that rate.
WavRepairOutcome retime(const QString& path, const QByteArray& bytes, const WavInfo& info, Microseconds measured)
{
    const Microseconds declared = wavDuration(info);
    if (isHeaderDurationPlausible(declared, measured)) return WavRepairOutcome::intact;

    // Counted at two bytes per frame whatever the header claims, since the header is what is in
    // doubt here.
    const qint64 frames = info.dataLength / 2;
    const double seconds = double(measured.count()) / 1'000'000.0;
    // Keeps the division below away from zero, and an empty file from being given a made-up rate.
    if (frames <= 0 || seconds <= 0) return WavRepairOutcome::unrepairable;

    const std::optional<int> rate = nearestStandardRate(double(frames) / seconds);
    if (!rate) {
        AppLogger::instance().warning(
            QStringLiteral("Recording header is wrong but unrepairable: %1 frames over %2s is no "
                           "standard rate. Left untouched.")
                .arg(frames)
                .arg(seconds, 0, 'f', 2));
        return WavRepairOutcome::unrepairable;
    }
    rewriteNow(path, bytes.mid(info.dataOffset, frames * 2), *rate);
    AppLogger::instance().warning(
        QStringLiteral("Recording header announced %1 Hz / %2-bit (%3ms) over a payload measured "
                       "at %4 Hz / 16-bit (%5ms); header rewritten, samples untouched.")
            .arg(info.sampleRate)
            .arg(info.bitsPerSample)
            .arg(declared.count() / 1000)
            .arg(*rate)
            .arg(measured.count() / 1000));
    return WavRepairOutcome::repaired;
}

WavRepairOutcome checkNow(const QString& path, std::optional<Microseconds> measured, std::optional<int> knownSampleRate)
{
    // Exceptions from reading, parsing and rewriting end in the handlers below, which is how
    // checkRecordingHeader keeps its promise not to throw for them.
    try {
        QFile file(path);
        if (!file.exists()) return WavRepairOutcome::unrepairable;
        if (!file.open(QIODevice::ReadOnly)) {
            throw core::Error(file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        // readAll() returns what it got even when it fails midway. Without this check a partial
        // read could be taken for the whole take and written back shortened.
        if (file.error() != QFileDevice::NoError) {
            throw core::Error(file.errorString().toStdString());
        }
        // The handle is released before a rewrite replaces the file at this path.
        file.close();
        const WavInfo info = parseWavHeader(bytes);

        // The known rate is tested first because its size check works without a measurement.
        // Without either value there is nothing to compare, and the header is accepted once it
        // parses.
        if (knownSampleRate) return repairSizes(path, bytes, info, measured, *knownSampleRate);
        if (!measured || measured->count() <= 0) return WavRepairOutcome::intact;
        return retime(path, bytes, info, *measured);
    } catch (const WavFormatError& e) {
        AppLogger::instance().warning(QStringLiteral("Could not check the recording header: ") + e.message());
    } catch (const std::exception& e) {
        AppLogger::instance().warning(QStringLiteral("Could not check the recording header: ")
                                      + QString::fromUtf8(e.what()));
    }
    // Reached from the handlers; the try block returns on its other paths.
    return WavRepairOutcome::unrepairable;
}

} // namespace

QString toString(WavRepairOutcome outcome)
{
    switch (outcome) {
    case WavRepairOutcome::intact: return QStringLiteral("WavRepairOutcome.intact");
    case WavRepairOutcome::repaired: return QStringLiteral("WavRepairOutcome.repaired");
    case WavRepairOutcome::unrepairable: return QStringLiteral("WavRepairOutcome.unrepairable");
    }
    // For a value outside the enumeration; the switch has no default, so compilers can warn when a
    // new outcome is not handled.
    return {};
}

QCoro::Task<WavRepairOutcome> checkRecordingHeader(QString path, std::optional<Microseconds> measured,
                                                   std::optional<int> knownSampleRate)
{
    // The future is bound to a local: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<WavRepairOutcome> work = QtConcurrent::run(checkNow, path, measured, knownSampleRate);
    // The caller is suspended while checkNow runs on the global thread pool. The path is passed by
    // value, so it does not depend on the caller's string staying alive.
    co_return co_await work;
}

QCoro::Task<> rewriteWavHeader(QString path, QByteArray payload, qint64 sampleRate)
{
    // The lambda holds its own copies of the path and payload for the worker. QByteArray shares
    // its data implicitly, so copying it does not duplicate the samples.
    QCoro::Task<> work = core::runOnWorker(QThreadPool::globalInstance(),
                                           [path, payload, sampleRate] { rewriteNow(path, payload, sampleRate); });
    co_await work;
}

} // namespace parlavox::audio
