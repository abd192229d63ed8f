#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "app/core/error.h"

namespace parlavox::audio {

// The take's file could not be started: the disk of the audio cache folder has no room left.
class AudioFolderFullError : public core::Error {
public:
    using core::Error::Error;
};

// Writes a take's 16 kHz mono 16-bit WAV while its PCM arrives: a placeholder header first,
// the chunks in arrival order, then the real sizes on close. UI thread only.
class WavStreamWriter {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 1;

    WavStreamWriter() = default;
    ~WavStreamWriter();
    WavStreamWriter(const WavStreamWriter&) = delete;
    WavStreamWriter& operator=(const WavStreamWriter&) = delete;

    // Creates or truncates the file (readable by the user only) and writes the placeholder
    // header. Throws AudioFolderFullError when the disk has no room for it, else core::Error;
    // the file is closed then, and left to the caller to remove.
    void open(const QString& path);
    // Ignored when closed or empty. A failed write (a full disk) is remembered: nothing more is
    // written, failed() turns true and close() reports it after keeping what was written.
    void append(const QByteArray& chunk);
    // Patches the header and closes the file whatever happened; then throws
    // core::Error when a write failed. Nothing when already closed.
    void close();

    qint64 dataBytes() const { return dataBytes_; }
    bool isClosed() const { return closed_; }
    bool failed() const { return !failure_.isEmpty(); }

private:
    QFile file_;
    qint64 dataBytes_ = 0;
    bool closed_ = true;
    QString failure_;
};

} // namespace parlavox::audio
