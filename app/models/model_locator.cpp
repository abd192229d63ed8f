/*
 * Turns a model descriptor into paths on disk and decides which copy is in use, looking in the
 * resources folder before the downloads folder. Lookups go through modelFilePath, so both folders
 * share one layout, while the clean-up methods work on the transferred file, which for an archive
 * can lie at a different path. Methods that need the downloads folder get it from modelsDirectory,
 * which creates it and remembers the path, so even a plain query can touch the disk and throw.
 * Contents are not checked here: being a regular file at the right path is enough to be located.
 */
#include "app/models/model_locator.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/models/format_byte_size.h"
#include "app/models/model_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace parlavox::models {

namespace {

core::AppLogger& logger()
{
    return core::AppLogger::instance();
}

} // namespace

void removeRecursively(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo looks through links, so isDir is also true for a link to a folder. Testing for a
    // link first removes the link itself instead of emptying the folder it points to. A path that
    // does not exist matches neither branch.
    if (info.isSymLink() || info.isFile()) {
        QFile::remove(path);
    } else if (info.isDir()) {
        QDir(path).removeRecursively();
    }
}

ModelLocator::ModelLocator(QString applicationSupportDirectory, QString resourcesDirectory)
    : applicationSupportDirectory_(std::move(applicationSupportDirectory)),
      resourcesDirectory_(std::move(resourcesDirectory))
{}

QString ModelLocator::applicationSupportDirectory() const
{
    if (!applicationSupportDirectory_.isEmpty()) return applicationSupportDirectory_;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString ModelLocator::resourcesDirectory() const
{
    if (!resourcesDirectory_.isEmpty()) return resourcesDirectory_;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/models"));
}

QString ModelLocator::modelsDirectory()
{
    // Set after mkpath has succeeded, so a failed creation is tried again by the next call, while
    // later calls return without looking at the disk.
    if (modelsDirectoryCache_) return *modelsDirectoryCache_;
    const QString path = QDir(applicationSupportDirectory()).filePath(QStringLiteral("models"));
    if (!QDir().mkpath(path)) {
        throw ModelError(ModelFailureKind::io, QStringLiteral("Could not create the models folder ") + path);
    }
    modelsDirectoryCache_ = path;
    return path;
}

QString ModelLocator::modelFilePath(const ModelDescriptor& descriptor, const QString& folder)
{
    const QDir dir(folder);
    // The first entry of extractedChecksums stands for the whole archive, so its order matters.
    // With folder /x, archiveDirectory "m" and a first entry "a.bin", the path is /x/m/a.bin.
    if (descriptor.isArchive() && !descriptor.extractedChecksums.isEmpty()) {
        return dir.filePath(*descriptor.archiveDirectory + QLatin1Char('/')
                            + descriptor.extractedChecksums.first().first);
    }
    return dir.filePath(descriptor.fileName);
}

std::optional<ModelFileLocation> ModelLocator::locateModel(const ModelDescriptor& descriptor)
{
    const QString resources = resourcesDirectory();
    // A bundled hit returns before modelsDirectory is called, so no downloads folder is created
    // for it.
    if (QFileInfo(resources).isDir()) {
        const QString bundled = modelFilePath(descriptor, resources);
        if (QFileInfo(bundled).isFile()) return ModelFileLocation{bundled, ModelOrigin::bundled};
    }
    const QString downloaded = modelFilePath(descriptor, modelsDirectory());
    if (QFileInfo(downloaded).isFile()) return ModelFileLocation{downloaded, ModelOrigin::downloaded};
    return std::nullopt;
}

std::optional<QString> ModelLocator::locateModelFile(const ModelDescriptor& descriptor)
{
    const auto location = locateModel(descriptor);
    return location ? std::optional<QString>(location->file) : std::nullopt;
}

QString ModelLocator::partFile(const ModelDescriptor& descriptor)
{
    // Built from fileName even for an archive, because the part holds the transfer and not the
    // extracted files.
    return QDir(modelsDirectory()).filePath(descriptor.fileName + QStringLiteral(".part"));
}

qint64 ModelLocator::partLength(const ModelDescriptor& descriptor)
{
    const QFileInfo info(partFile(descriptor));
    // A missing part and an empty one both give 0, so resuming starts from the beginning in either
    // case.
    return info.isFile() ? info.size() : 0;
}

qint64 ModelLocator::directorySize()
{
    return folderSize(modelsDirectory());
}

qint64 ModelLocator::folderSize(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The iterator also yields folders and links; counting a link would add the size of a
        // target that may lie elsewhere.
        if (info.isSymLink() || !info.isFile()) continue;
        total += info.size();
    }
    return total;
}

void ModelLocator::moveLegacyCopies(const QList<ModelDescriptor>& catalogue)
{
    const QDir support(applicationSupportDirectory());
    for (const ModelDescriptor& descriptor : catalogue) {
        const QString legacy = support.filePath(descriptor.fileName);
        if (!QFileInfo(legacy).isFile()) continue;
        // The try block sits inside the loop, so one file that cannot be moved costs a warning and
        // the remaining models still get their turn.
        try {
            const QString target = QDir(modelsDirectory()).filePath(descriptor.fileName);
            if (QFileInfo::exists(target)) {
                QFile::remove(legacy);
                continue;
            }
            QFile file(legacy);
            // QFile::rename does not overwrite, which is why an existing target is dealt with
            // above.
            if (!file.rename(target)) throw core::Error(file.errorString().toStdString());
            logger().info(QStringLiteral("Moved ") + descriptor.fileName
                          + QStringLiteral(" into the models directory."));
        } catch (...) {
            logger().warning(QStringLiteral("Could not move the legacy copy of ") + descriptor.fileName
                             + QStringLiteral(": ") + core::failureText(std::current_exception()));
        }
    }
}

void ModelLocator::removeRedundantCopy(const ModelDescriptor& descriptor, ModelOrigin origin)
{
    if (origin != ModelOrigin::bundled) return;
    const QString downloaded = QDir(modelsDirectory()).filePath(descriptor.fileName);
    const QFileInfo info(downloaded);
    if (!info.isFile()) return;
    // Read before the removal, since the log line needs it afterwards.
    const qint64 length = info.size();
    QFile::remove(downloaded);
    logger().info(QStringLiteral("Removed the redundant downloaded copy of ") + descriptor.id + QStringLiteral(" (")
                  + formatByteSize(length) + QStringLiteral("); the build ships it."));
}

void ModelLocator::removeDownloadedFiles(const ModelDescriptor& descriptor)
{
    const QDir folder(modelsDirectory());
    QFile::remove(folder.filePath(descriptor.fileName));
    QFile::remove(partFile(descriptor));
    if (descriptor.isArchive()) {
        removeRecursively(folder.filePath(*descriptor.archiveDirectory));
        // This suffix has to match the staging name that ModelManager::extractArchive uses, or an
        // interrupted extraction would stay behind.
        removeRecursively(folder.filePath(*descriptor.archiveDirectory + QStringLiteral(".incomplete")));
    }
}

} // namespace parlavox::models
