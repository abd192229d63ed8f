#include "wav_stream_writer.h"

#include "app/core/error.h"
#include "app/audio/wav_format.h"

#include <stdexcept>

namespace parlavox::audio {

WavStreamWriter::~WavStreamWriter()
{
    try {
        close();
    } catch (...) {
        // The owner closes explicitly to learn of failures; a destructor only releases.
    }
}

void WavStreamWriter::open(const QString& path)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw core::Error(QStringLiteral("Cannot open %1: %2").arg(path, file_.errorString()).toStdString());
    }
    dataBytes_ = 0;
    failure_.clear();
    const QByteArray header = buildWavHeader(kChannels, 0, kSampleRate);
    if (file_.write(header) != header.size()) {
        // Nothing could be recorded into it: the take does not start.
        const bool full = file_.error() == QFileDevice::ResourceError;
        const QString text = QStringLiteral("Cannot write %1: %2").arg(path, file_.errorString());
        file_.close();
        if (full) throw AudioFolderFullError(text.toStdString());
        throw core::Error(text.toStdString());
    }
    closed_ = false;
}

void WavStreamWriter::append(const QByteArray& chunk)
{
    if (closed_ || chunk.isEmpty() || !failure_.isEmpty()) return;
    const qint64 written = file_.write(chunk);
    if (written != chunk.size()) {
        failure_ = file_.errorString();
        // The header counts the whole samples that did reach the file.
        if (written > 0) dataBytes_ += written - written % 2;
        return;
    }
    dataBytes_ += chunk.size();
}

void WavStreamWriter::close()
{
    if (closed_) return;
    closed_ = true;
    QString failure = failure_;
    // Patched after a failed write too: the samples written before it stay playable.
    const QByteArray header = buildWavHeader(kChannels, dataBytes_, kSampleRate);
    if ((!file_.seek(0) || file_.write(header) != header.size() || !file_.flush()) && failure.isEmpty()) {
        failure = file_.errorString();
    }
    const QString path = file_.fileName();
    file_.close();
    if (!failure.isEmpty()) {
        throw core::Error(QStringLiteral("Cannot write %1: %2").arg(path, failure).toStdString());
    }
}

} // namespace parlavox::audio
