/*
 * Turns a take's file into a value for storage: its bytes with state stored, or no bytes with
 * missing or oversize. readTakeAudioPayload runs the blocking readNow on a pool thread; readNow
 * catches its own throws, so an open or read error comes back as missing.
 */
#include "take_audio_payload.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace parlavox::audio {

namespace {

using core::AppLogger;
using core::TakeAudioState;

TakeAudioPayload readNow(const QString& path)
{
    try {
        const QFileInfo info(path);
        if (!info.exists()) return TakeAudioPayload::missing();
        const qint64 length = info.size();
        if (length < 1) return TakeAudioPayload::missing();
        // Exactly 209715200 bytes still passes; one byte more is turned away here, before the file
        // is opened or memory is taken for it.
        if (length > kTakeAudioSizeCap) {
            AppLogger::instance().warning(
                QStringLiteral("Audio take of %1 bytes exceeds the %2b cap; keeping the text only.")
                    .arg(length)
                    .arg(kTakeAudioSizeCap));
            return TakeAudioPayload::oversize();
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw core::Error(file.errorString().toStdString());
        // Asks for the measured length, not for everything, so a file that grows meanwhile cannot
        // push the result above the cap.
        QByteArray bytes = file.read(length);
        if (file.error() != QFileDevice::NoError) {
            throw core::Error(file.errorString().toStdString());
        }
        // A file that shrank while being read is not stored as if it were whole.
        if (bytes.size() != length) {
            throw core::Error(QStringLiteral("read %1 of %2 bytes").arg(bytes.size()).arg(length).toStdString());
        }
        return TakeAudioPayload{std::move(bytes), TakeAudioState::stored};
    } catch (const std::exception& e) {
        AppLogger::instance().warning(QStringLiteral("Could not read the audio take: ") + QString::fromUtf8(e.what()));
        return TakeAudioPayload::missing();
    }
}

} // namespace

const TakeAudioPayload& TakeAudioPayload::missing()
{
    // Built on first use; C++ makes that initialisation thread-safe, which matters because readNow
    // calls this from pool threads.
    static const TakeAudioPayload payload{std::nullopt, TakeAudioState::missing};
    return payload;
}

const TakeAudioPayload& TakeAudioPayload::oversize()
{
    static const TakeAudioPayload payload{std::nullopt, TakeAudioState::oversize};
    return payload;
}

QCoro::Task<TakeAudioPayload> readTakeAudioPayload(QString path)
{
    QFuture<TakeAudioPayload> work = QtConcurrent::run(readNow, path);
    co_return co_await work;
}

} // namespace parlavox::audio
