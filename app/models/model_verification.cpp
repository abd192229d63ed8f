/*
 * Decides whether a model's files on disk are the expected ones. isInstalledCopyValid picks the
 * route: an archive has its listed extracted files checked one after another, and other models
 * have their single file hashed. Both routes wait for background hashing and turn its exceptions
 * into a logged false, so callers get a plain yes or no.
 */
#include "app/models/model_verification.h"

#include "app/core/app_logger.h"
#include "app/models/file_digest.h"

#include <QDir>
#include <QFileInfo>

namespace parlavox::models {

namespace {

core::AppLogger& logger()
{
    return core::AppLogger::instance();
}

} // namespace

bool digestMatches(const ModelDescriptor& descriptor, const QString& digest)
{
    // Only the expected digest is lowercased, so the computed one must arrive in lower case: an
    // expected "AB" matches "ab", but a computed "AB" would not.
    return descriptor.sha256.isEmpty() || digest == descriptor.sha256.toLower();
}

// The parameters are taken by value because the coroutine still uses them after a suspension, when
// the caller's own objects may be gone.
QCoro::Task<bool> verifyFileDigest(ModelDescriptor descriptor, QString file)
{
    // This test comes before the one for an empty digest, so a missing file fails even when there
    // is nothing to compare.
    if (!QFileInfo(file).isFile()) co_return false;
    if (descriptor.sha256.isEmpty()) co_return true;
    try {
        QCoro::Task<QString> hashing = hashFileSha256InBackground(file);
        const QString digest = co_await hashing;
        co_return digestMatches(descriptor, digest);
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("Failed to hash ") + file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<bool> verifyExtractedFiles(ModelDescriptor descriptor, QString folder)
{
    // The first bad file ends the loop, sparing the hashing of the rest. A descriptor that lists
    // no files passes.
    for (const auto& [name, expected] : descriptor.extractedChecksums) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile()) {
            logger().warning(descriptor.id + QStringLiteral(": ") + name + QStringLiteral(" is missing from ")
                             + folder);
            co_return false;
        }
        if (expected.isEmpty()) continue;
        try {
            QCoro::Task<QString> hashing = hashFileSha256InBackground(path);
            const QString digest = co_await hashing;
            if (digest != expected.toLower()) {
                logger().warning(descriptor.id + QStringLiteral(": ") + name
                                 + QStringLiteral(" does not match its expected checksum"));
                co_return false;
            }
        } catch (const std::exception& e) {
            logger().warning(QStringLiteral("Failed to hash ") + path + QStringLiteral(": ")
                             + QString::fromUtf8(e.what()));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> isInstalledCopyValid(ModelDescriptor descriptor, QString locatedFile)
{
    if (descriptor.isArchive()) {
        // The located file only tells the folder here; it is hashed itself only if the descriptor
        // lists it.
        QCoro::Task<bool> extracted = verifyExtractedFiles(descriptor, QFileInfo(locatedFile).path());
        co_return co_await extracted;
    }
    QCoro::Task<bool> file = verifyFileDigest(descriptor, locatedFile);
    co_return co_await file;
}

} // namespace parlavox::models
