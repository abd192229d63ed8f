/*
 * Writes export files so that the target changes only by a final rename of a complete file. An
 * archive is built with libzip under a reserved temporary name and then moved; a single block of
 * bytes goes through QSaveFile, which does the same by itself. Failures surface as
 * ExportException, and those from writing the data also name the folder when its disk is full.
 */
#include "app/export/zip_archive_writer.h"

#include "app/export/report_service_adapter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace parlavox::exporting {

namespace {

// The text belongs to the archive and is copied here, so call this before the archive is
// discarded.
QString zipErrorText(zip_t* archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// After a write into `folder` failed: whether its disk has no room left for `bytes`.
bool lacksRoom(const QString& folder, qint64 bytes)
{
    const QStorageInfo disk(folder);
    // A disk that cannot be identified counts as having room.
    return disk.isValid() && disk.bytesAvailable() < bytes;
}

// The folder of `target`, when its disk had no room left for a write of `bytes` that failed
// with `systemError` (0 when unknown).
std::optional<QString> fullFolder(const QString& target, qint64 bytes, int systemError = 0)
{
    const QString folder = QFileInfo(target).absolutePath();
    // The system error decides first, because a quota can be used up while the disk still shows
    // free space; comparing sizes is the fallback when the error says nothing.
    if (systemError == ENOSPC || systemError == EDQUOT || lacksRoom(folder, bytes)) return folder;
    return std::nullopt;
}

int systemErrorOf(zip_t* archive)
{
    zip_error_t* error = zip_get_error(archive);
    // Only errors of the system type carry an errno value; a zlib code read as one could be
    // mistaken for a full disk.
    return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

// A reserved temporary name beside the target; removed unless released.
class TemporaryPath {
public:
    explicit TemporaryPath(const QString& target)
    {
        // For "notes.zip" the name is ".notes.zip." plus six random characters. Staying in the
        // target's folder keeps the later rename within one file system.
        QTemporaryFile file(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName()
                            + QStringLiteral(".XXXXXX"));
        // The QTemporaryFile ends with this constructor and would otherwise delete the file,
        // giving up the reserved name.
        file.setAutoRemove(false);
        if (!file.open()) {
            throw ExportException(
                ("Cannot create a file in " + QFileInfo(target).absolutePath() + ": " + file.errorString())
                    .toStdString());
        }
        path_ = file.fileName();
    }
    ~TemporaryPath()
    {
        if (!path_.isEmpty()) QFile::remove(path_);
    }
    // Two copies would both remove the same file.
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;

    const QString& path() const { return path_; }
    // Renames the file onto target (replacing it); the temporary name is then gone.
    void moveTo(const QString& target)
    {
        // On POSIX systems std::rename replaces an existing target in one step, whereas
        // QFile::rename refuses to.
        if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0) {
            throw ExportException(("Cannot move the export into place at " + target).toStdString());
        }
        path_.clear();
    }

private:
    // Empty once the file has moved, which tells the destructor to leave the disk alone.
    QString path_;
};

} // namespace

void writeZipArchive(const QString& target, const QList<ZipEntry>& entries)
{
    // Declared before the guard below, so on a throw the archive is discarded first and its file
    // removed afterwards.
    TemporaryPath temporary(target);
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(temporary.path()).constData(), ZIP_TRUNCATE, &code);
    if (!archive) {
        // Without an archive to ask, the message has to be built from the bare code.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ExportException(("Cannot create the archive: " + text).toStdString());
    }
    // Discards the archive on every throw below, including a failed zip_close, which leaves it
    // open.
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(archive, [](zip_t* a) { zip_discard(a); });
    for (const ZipEntry& entry : entries) {
        // The bytes live in `entries` until the archive is closed below.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        if (!source) throw ExportException(("Cannot add " + entry.name + ": " + zipErrorText(archive)).toStdString());
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A successful add hands the source to the archive; after a failed one it is still
            // ours to free.
            zip_source_free(source);
            throw ExportException(("Cannot add " + entry.name + ": " + zipErrorText(archive)).toStdString());
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) {
            throw ExportException(("Cannot compress " + entry.name + ": " + zipErrorText(archive)).toStdString());
        }
    }
    // Libzip reads, compresses and writes the entries in this call, so a full disk shows up here.
    // The sum uses uncompressed sizes: entries of 3 MB and 1 MB count as 4 MB.
    if (zip_close(archive) != 0) {
        qint64 bytes = 0;
        for (const ZipEntry& entry : entries) bytes += entry.bytes.size();
        throw ExportException(("Cannot write the archive: " + zipErrorText(archive)).toStdString(),
                              fullFolder(target, bytes, systemErrorOf(archive)));
    }
    // The successful close has already freed the archive, so discarding it would free it twice.
    guard.release();
    temporary.moveTo(target);
}

void writeFileAtomically(const QString& target, const QByteArray& bytes)
{
    QSaveFile file(target);
    // In a folder that allows no temporary file, open() now fails instead of writing straight over
    // the target.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw ExportException(("Cannot open " + target + ": " + file.errorString()).toStdString());
    }
    if (file.write(bytes) != bytes.size()) {
        // The message is saved before cancelWriting() can change the file's error state.
        const QString error = file.errorString();
        file.cancelWriting();
        throw ExportException(("Cannot write " + target + ": " + error).toStdString(),
                              fullFolder(target, bytes.size()));
    }
    // Commit flushes what is still buffered and then renames, so the disk can fill up even after
    // write() succeeded.
    if (!file.commit()) {
        throw ExportException(("Cannot save " + target + ": " + file.errorString()).toStdString(),
                              fullFolder(target, bytes.size()));
    }
}

} // namespace parlavox::exporting
