/*
 * Runs a decode through an FFmpeg module opened at run time with dlopen, and turns its integer
 * result into an outcome or an exception. AudioDecoder::decode() fetches the module's entry
 * function, passes it the request and the allowed folder, and throws AudioDecodeError for a result
 * other than kFfmpegDecoded. The resolved entry pointer is shared by all decoders and guarded by a
 * mutex, while the decode itself runs outside that lock.
 */
#include "audio_decoder.h"

#include "runner/ffmpeg_audio_decode.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>
#include <mutex>

namespace parlavox::runner {

namespace {

// The decoding module's entry, opened once next to the executable; it stays open.
FfmpegDecodeEntry ffmpegDecodeEntry()
{
    static std::mutex mutex;
    static FfmpegDecodeEntry entry = nullptr;
    // Held through the load as well as the check, so first decodes on two threads cannot both open
    // the module. A failure leaves entry null, and the next decode tries again.
    const std::lock_guard lock(mutex);
    if (entry) return entry;
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QLatin1String(kFfmpegDecodingModule);
    // RTLD_NOW makes a missing dependency or symbol fail here instead of in the middle of a
    // decode.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        throw AudioDecodeError(AudioDecodeFailure::decodeFailed,
                               QStringLiteral("the audio decoder cannot be loaded: ")
                                   + QString::fromLocal8Bit(dlerror()));
    }
    entry = reinterpret_cast<FfmpegDecodeEntry>(dlsym(module, kFfmpegDecodeEntry));
    if (!entry) {
        throw AudioDecodeError(AudioDecodeFailure::decodeFailed,
                               QStringLiteral("the audio decoder lacks its entry point: ") + path);
    }
    return entry;
}

} // namespace

QString audioDecodeFailureCode(AudioDecodeFailure failure)
{
    switch (failure) {
    case AudioDecodeFailure::unsupportedFormat: return QStringLiteral("unsupported_format");
    case AudioDecodeFailure::noAudio: return QStringLiteral("no_audio");
    case AudioDecodeFailure::tooLong: return QStringLiteral("too_long");
    case AudioDecodeFailure::unreadable: return QStringLiteral("unreadable");
    case AudioDecodeFailure::writeFailed: return QStringLiteral("write_failed");
    case AudioDecodeFailure::decodeFailed: return QStringLiteral("decode_failed");
    }
    return QStringLiteral("decode_failed");
}

AudioDecodeError::AudioDecodeError(AudioDecodeFailure failure, const QString& detail)
    : core::Error(audioDecodeFailureCode(failure) + QStringLiteral(": ") + detail), failure_(failure)
{}

AudioDecoder::AudioDecoder(QString allowedFolder) : allowedFolder_(std::move(allowedFolder)) {}

AudioDecodeOutcome AudioDecoder::decode(const AudioDecodeRequest& request) const
{
    const FfmpegDecodeEntry decodeWithFfmpeg = ffmpegDecodeEntry();
    AudioDecodeOutcome outcome;
    QString detail;
    const int result = decodeWithFfmpeg(request, allowedFolder_, outcome, detail);
    if (result == kFfmpegDecoded) return outcome;
    // The enum counts from 0, so 3 becomes unreadable, while a number past decodeFailed, such as
    // 9, is reported as decodeFailed instead of being cast to a value without a name.
    const bool known = result >= int(AudioDecodeFailure::unsupportedFormat)
        && result <= int(AudioDecodeFailure::decodeFailed);
    throw AudioDecodeError(known ? AudioDecodeFailure(result) : AudioDecodeFailure::decodeFailed, detail);
}

} // namespace parlavox::runner
