#pragma once

#include "app/core/error.h"

#include <QString>

#include <functional>

namespace parlavox::runner {

// One file to decode into the samples of a WAV file whose header the App writes.
struct AudioDecodeRequest {
    QString source;
    QString destination; // an existing file inside the allowed folder
    double sampleRate = 16000;
    quint32 channels = 1;
    qint64 headerBytes = 44; // the samples start here; the bytes before are not touched
    double maxSeconds = 0;   // 0: no limit
    // Told now and then, from the decoding thread, the share of the source read so far (0 to
    // 1); answering false stops the decode (decodeFailed). None: not told.
    std::function<bool(double fraction)> progress;
};

enum class AudioDecodeFailure { unsupportedFormat, noAudio, tooLong, unreadable, writeFailed, decodeFailed };

// "unsupported_format", "no_audio", ...: the error code sent to the App.
QString audioDecodeFailureCode(AudioDecodeFailure failure);

class AudioDecodeError : public core::Error {
public:
    AudioDecodeError(AudioDecodeFailure failure, const QString& detail);
    AudioDecodeFailure failure() const { return failure_; }

private:
    AudioDecodeFailure failure_;
};

struct AudioDecodeOutcome {
    qint64 frames = 0;
    qint64 bytes = 0;
    int sampleRate = 0;
    int channels = 0;
};

// Decodes a local audio file with FFmpeg (libavformat, libavcodec, libswresample; loaded with
// the decoding module next to the executable at the first decode) into
// interleaved signed 16-bit PCM at the requested rate and channel count, written after the
// header area of the destination. Only regular local files are read (file protocol, audio
// containers, the audio stream only), only an existing regular file inside `allowedFolder` is
// written, and a source longer than the limit stops with tooLong, also when its container
// understates its length. Streams: memory does not grow with the file. Thread-safe.
class AudioDecoder {
public:
    explicit AudioDecoder(QString allowedFolder);

    // Throws AudioDecodeError.
    AudioDecodeOutcome decode(const AudioDecodeRequest& request) const;

    const QString& allowedFolder() const { return allowedFolder_; }

private:
    QString allowedFolder_;
};

} // namespace parlavox::runner
