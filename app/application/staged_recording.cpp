/*
 * Decides by real paths whether a file lies in a folder, and deletes a staged recording only after
 * that test.
 */
#include "app/application/staged_recording.h"

#include "app/core/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace parlavox::application {

bool liesInsideFolder(const QString& file, const QString& folder)
{
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString realFile = QFileInfo(file).canonicalFilePath();
    // A canonical path is empty when the file or folder does not exist, and an empty prefix would
    // match anything.
    if (realFolder.isEmpty() || realFile.isEmpty()) return false;
    // The closing slash keeps siblings out: "/cache/" does not begin "/cache-old/a.wav". The root
    // already ends with one.
    const QString prefix = realFolder.endsWith(QLatin1Char('/')) ? realFolder : realFolder + QLatin1Char('/');
    return realFile.startsWith(prefix);
}

bool removeStagedRecording(const QString& path, const QString& audioCacheFolder)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return false;
    if (info.isSymLink() || !info.isFile() || !liesInsideFolder(path, audioCacheFolder)) return false;
    QFile file(path);
    if (!file.remove()) {
        core::AppLogger::instance().warning(QStringLiteral("Could not remove the staged recording: ")
                                            + file.errorString());
        return false;
    }
    return true;
}

} // namespace parlavox::application
