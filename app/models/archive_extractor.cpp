/*
 * Reads an archive in one pass, writes the expected files and throws at the first entry that
 * breaks a rule. extract checks each header, and writeEntry copies the data while drawing on one
 * byte budget shared by all entries. Files written before a refusal stay in the target folder, and
 * a normal return does not mean that every expected name was found, so both are for the caller to
 * handle.
 */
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

// Copies the message into a QString because libarchive owns the text, and the reader is freed
// while the exception unwinds.
ArchiveError readerError(archive* reader)
{
    const char* text = archive_error_string(reader);
    return ArchiveError(text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error"));
}

// Writes the current entry's data to a new file (O_EXCL, O_NOFOLLOW); counts against the budget.
// Throws ArchiveError.
void writeEntry(archive* reader, const QString& path, qint64& budget)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // O_EXCL makes this fail if the name already exists, so the target folder must not hold an
    // earlier copy of the file.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw ArchiveError(
            QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 written = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        // libarchive's error codes are negative and fall with severity, so warnings pass and only
        // worse results stop the extraction.
        if (status < ARCHIVE_WARN) throw readerError(reader);
        // Sparse entries come with offsets; anything but a straight run is refused.
        if (offset != written) throw ArchiveError(QStringLiteral("%1 is stored sparsely").arg(path));
        // Charged before writing, so a block that exceeds the budget never reaches the disk: with
        // 1000 left, a block of 600 leaves 400 and a second one throws.
        budget -= static_cast<qint64>(size);
        if (budget < 0) throw ArchiveError(QStringLiteral("the archive holds more than the expected extracted size"));
        const char* data = static_cast<const char*>(block);
        size_t left = size;
        while (left > 0) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped; a
            // call interrupted by a signal is simply repeated.
            const ssize_t n = ::write(fd, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw ArchiveError(
                    QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            }
            data += n;
            left -= static_cast<size_t>(n);
        }
        written += static_cast<qint64>(size);
    }
}

} // namespace

void ArchiveExtractor::extract(const QString& archivePath, const QString& targetFolder,
                               const QStringList& expectedNames, qint64 maxBytes)
{
    archive* reader = archive_read_new();
    if (!reader) throw ArchiveError(QStringLiteral("out of memory"));
    const auto freeReader = qScopeGuard([reader] { archive_read_free(reader); });
    archive_read_support_filter_all(reader);
    archive_read_support_format_all(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(archivePath).constData(), 1 << 20) != ARCHIVE_OK) {
        throw readerError(reader);
    }

    const QSet<QString> expected(expectedNames.begin(), expectedNames.end());
    QSet<QString> seen;
    qint64 budget = maxBytes;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) throw readerError(reader);

        const char* rawName = archive_entry_pathname(entry);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        if (name.isEmpty()) throw ArchiveError(QStringLiteral("an entry has no name"));
        if (name.startsWith(QLatin1Char('/'))) throw ArchiveError(QStringLiteral("absolute path %1").arg(name));
        QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Removing "." first keeps it from being taken for the top-level folder: "./top/a.bin"
        // becomes top and a.bin, and the relative name is a.bin.
        parts.removeAll(QStringLiteral("."));
        if (parts.contains(QStringLiteral("..")))
            throw ArchiveError(QStringLiteral("path %1 leaves its folder").arg(name));

        const mode_t type = archive_entry_filetype(entry);
        // This comes before the expected-name filter, so a link or device refuses the archive even
        // under a name that would have been skipped.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            throw ArchiveError(QStringLiteral("%1 is not a regular file or folder").arg(name));
        }
        if (type == AE_IFDIR) continue;

        // The top-level folder is dropped; the rest must be one of the expected plain names.
        const QString relative = parts.mid(1).join(QLatin1Char('/'));
        // A file outside any top-level folder has an empty relative name here. Skipped entries do
        // not use up the budget.
        if (!expected.contains(relative)) continue;
        if (seen.contains(relative)) throw ArchiveError(QStringLiteral("%1 appears twice").arg(relative));
        seen.insert(relative);
        // An early refusal, before a file is created, when the header declares a size. The
        // declaration may be absent, so writeEntry still counts the actual bytes.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > budget) {
            throw ArchiveError(QStringLiteral("the archive holds more than the expected extracted size"));
        }
        writeEntry(reader, QDir(targetFolder).filePath(relative), budget);
    }
}

} // namespace parlavox::models
