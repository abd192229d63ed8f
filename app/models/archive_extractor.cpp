#include "app/models/archive_extractor.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace parlavox::models {

namespace {

ArchiveExtractor::Result failed(const QString& error)
{
    return {false, error};
}

QString archiveError(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

// Writes the current entry's data to a new file (O_EXCL, O_NOFOLLOW); counts against the budget.
QString writeEntry(archive* reader, const QString& path, qint64& budget)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 written = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) return archiveError(reader);
        // Sparse entries come with offsets; anything but a straight run is refused.
        if (offset != written) return QStringLiteral("%1 is stored sparsely").arg(path);
        budget -= static_cast<qint64>(size);
        if (budget < 0) return QStringLiteral("the archive holds more than the expected extracted size");
        const char* data = static_cast<const char*>(block);
        size_t left = size;
        while (left > 0) {
            const ssize_t n = ::write(fd, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            }
            data += n;
            left -= static_cast<size_t>(n);
        }
        written += static_cast<qint64>(size);
    }
    return {};
}

} // namespace

ArchiveExtractor::Result ArchiveExtractor::extract(const QString& archivePath, const QString& targetFolder,
                                                   const QStringList& expectedNames, qint64 maxBytes)
{
    archive* reader = archive_read_new();
    if (!reader) return failed(QStringLiteral("out of memory"));
    const auto freeReader = qScopeGuard([reader] { archive_read_free(reader); });
    archive_read_support_filter_all(reader);
    archive_read_support_format_all(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(archivePath).constData(), 1 << 20) != ARCHIVE_OK) {
        return failed(archiveError(reader));
    }

    const QSet<QString> expected(expectedNames.begin(), expectedNames.end());
    QSet<QString> seen;
    qint64 budget = maxBytes;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) return failed(archiveError(reader));

        const char* rawName = archive_entry_pathname(entry);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        if (name.isEmpty()) return failed(QStringLiteral("an entry has no name"));
        if (name.startsWith(QLatin1Char('/'))) return failed(QStringLiteral("absolute path %1").arg(name));
        QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        if (parts.contains(QStringLiteral(".."))) return failed(QStringLiteral("path %1 leaves its folder").arg(name));

        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            return failed(QStringLiteral("%1 is not a regular file or folder").arg(name));
        }
        if (type == AE_IFDIR) continue;

        // The top-level folder is dropped; the rest must be one of the expected plain names.
        const QString relative = parts.mid(1).join(QLatin1Char('/'));
        if (!expected.contains(relative)) continue;
        if (seen.contains(relative)) return failed(QStringLiteral("%1 appears twice").arg(relative));
        seen.insert(relative);
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > budget) {
            return failed(QStringLiteral("the archive holds more than the expected extracted size"));
        }
        const QString error = writeEntry(reader, QDir(targetFolder).filePath(relative), budget);
        if (!error.isEmpty()) return failed(error);
    }
    return {true, {}};
}

} // namespace parlavox::models
