#include "staged_recording.h"

#include "audio_cache_directory.h"

#include "app/core/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace parlavox::audio {

bool isStagedRecording(const QString& path)
{
    if (path.isEmpty()) return false;
    try {
        const QString folder = QDir(audioCacheDirectoryPath()).canonicalPath();
        const QString file = QFileInfo(path).canonicalFilePath();
        return !folder.isEmpty() && !file.isEmpty() && QFileInfo(file).isFile()
            && file.startsWith(folder + QLatin1Char('/'));
    } catch (const std::exception&) {
        return false;
    }
}

void removeStagedRecording(const QString& path)
{
    if (!isStagedRecording(path)) return;
    QFile file(path);
    if (!file.remove()) {
        core::AppLogger::instance().warning(
            QStringLiteral("Could not remove the staged recording: ") + file.errorString());
    }
}

} // namespace parlavox::audio
