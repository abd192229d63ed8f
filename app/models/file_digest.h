#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace parlavox::models {

// SHA-256 of a file as 64 lower-case hex digits, streamed in large chunks. Throws
// std::runtime_error when the file cannot be read. Blocking: call it off the UI thread.
QString hashFileSha256(const QString& path);

// hashFileSha256 on a short-lived background worker; the error is rethrown here.
QCoro::Task<QString> hashFileSha256InBackground(QString path);

// "length:modification time in ms", or none when the file does not exist.
std::optional<QString> fileFingerprint(const QString& path);

} // namespace parlavox::models
