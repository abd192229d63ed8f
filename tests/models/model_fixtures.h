/*
 * Generates the content, descriptors and archives that the model tests feed to a manager, and
 * records the states it emits. Content from patternBytes goes into singleFileModel, which derives
 * the matching digest and size, or into makeTarBz2, which packs it for the extraction tests. The
 * functions are inline so that several test sources can include them.
 */
#pragma once

#include "app/models/model_descriptor.h"
#include "app/models/model_manager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

namespace parlavox::testing {

inline QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Creates missing parent folders, so tests can plant files in places no manager has made yet. The
// data is flushed when the QFile closes on return.
inline void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    file.write(data);
}

// A missing file and an empty one both give an empty array, so tests for absence use
// QFileInfo::exists instead.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that differ from position to position, so that a misplaced range shows.
inline QByteArray patternBytes(qsizetype size, int seed = 7)
{
    QByteArray data(size, Qt::Uninitialized);
    // The generator's state must not be 0, because shifts and XOR would then yield only zeros. The
    // same seed gives the same bytes on every run.
    quint32 x = 2463534242u + static_cast<quint32>(seed);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<char>(x);
    }
    return data;
}

inline models::ModelDescriptor singleFileModel(const QString& id, const QByteArray& content, const QUrl& primary,
                                               const QUrl& mirror)
{
    models::ModelDescriptor d;
    d.kind = models::ModelKind::transcription;
    d.engine = models::ModelEngine::whisperCpp;
    d.id = id;
    d.fileName = id + QStringLiteral(".bin");
    d.primaryUrl = primary;
    d.mirrorUrl = mirror;
    d.sha256 = sha256Hex(content);
    d.sizeBytes = content.size();
    return d;
}

// One entry of a test archive.
struct ArchiveEntry {
    QString name;
    QByteArray content;
    mode_t type = AE_IFREG;
    QString link;          // symlink target
    bool hardlink = false; // link is a hard-link target
};

// A .tar.bz2 built with libarchive (so that hostile entries can be made on purpose).
inline QByteArray makeTarBz2(const QList<ArchiveEntry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.tar.bz2"));
    archive* writer = archive_write_new();
    // libarchive needs the filter and the format chosen before the output file is opened.
    archive_write_add_filter_bzip2(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_filename(writer, QFile::encodeName(path).constData());
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.toUtf8().constData());
        // A hard link is stored as a regular entry of size 0 that names its target, so no data
        // follows its header.
        if (e.hardlink) {
            archive_entry_set_hardlink(entry, e.link.toUtf8().constData());
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, e.type);
            if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.toUtf8().constData());
            // The size goes into the header, so it must be set before the header is written and
            // must match the data that follows.
            archive_entry_set_size(entry, e.type == AE_IFREG ? e.content.size() : 0);
        }
        archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG && !e.hardlink) archive_write_data(writer, e.content.constData(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes the final blocks, so it has to come before the file is read back. The bytes
    // are in memory by the time the temporary folder is deleted.
    archive_write_close(writer);
    archive_write_free(writer);
    return readFile(path);
}

// Every state a manager publishes, in order.
struct StateRecorder {
    explicit StateRecorder(models::ModelManager& manager)
    {
        // The slot captures this, so a recorder must stay at the same address while the manager
        // emits.
        QObject::connect(&manager, &models::ModelManager::stateChanged, &manager,
                         [this](const models::ModelState& s) { states << s; });
    }
    QList<models::ModelAvailability> availabilities(const QString& id) const
    {
        QList<models::ModelAvailability> out;
        for (const auto& s : states) {
            // Drops only repeats in a row: downloading, downloading, verifying becomes
            // downloading, verifying, while a state that returns later is listed again.
            if (s.descriptor().id == id && (out.isEmpty() || out.last() != s.availability())) out << s.availability();
        }
        return out;
    }
    QList<models::ModelState> states;
};

} // namespace parlavox::testing
