#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace parlavox::models {

// SHA-256 of a file as 64 lower-case hex digits, streamed in large chunks. Throws
// core::Error when the file cannot be read. Blocking: call it off the UI thread.
QString hashFileSha256(const QString& path);

// hashFileSha256 on a short-lived background worker; the error is rethrown here.
QCoro::Task<QString> hashFileSha256InBackground(QString path);

// SHA-256 of a file while it is being written: a background worker reads the file behind its
// writer, up to the length the writer reports, so the digest is ready as soon as the last bytes
// are written. Bytes already in the file when it starts are hashed first. UI thread only.
class GrowingFileDigest {
public:
    explicit GrowingFileDigest(QString path);
    // Stops the worker without waiting for it.
    ~GrowingFileDigest();
    GrowingFileDigest(const GrowingFileDigest&) = delete;
    GrowingFileDigest& operator=(const GrowingFileDigest&) = delete;

    // The file holds at least this many bytes, written and flushed.
    void advance(qint64 length);
    // The digest of the file's first `length` bytes, as 64 lower-case hex digits. Throws
    // core::Error when the file could not be read that far. Call once.
    QCoro::Task<QString> finish(qint64 length);

    // The worker wakes when this much more was written, or at the end: few, large reads.
    static constexpr qint64 wakeStep = 1 << 20;

    struct Progress;

private:
    std::shared_ptr<Progress> progress_;
    // The worker's digest, or the error it stopped with.
    QCoro::Task<QString> worker_;
};

// "length:modification time in ms", or none when the file does not exist.
std::optional<QString> fileFingerprint(const QString& path);

} // namespace parlavox::models
