#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace parlavox::exporting {

struct ZipEntry {
    QString name;
    QByteArray bytes;
};

// Writes the entries, Deflate-compressed and in order, as a zip file at `target`: through a
// temporary file in the same folder renamed into place. Throws ExportException and leaves no
// file of its own behind on failure. Blocking: run it on a worker.
void writeZipArchive(const QString& target, const QList<ZipEntry>& entries);

// Writes bytes to `target` through a temporary file renamed into place, synced to disk.
// Throws ExportException. Blocking.
void writeFileAtomically(const QString& target, const QByteArray& bytes);

} // namespace parlavox::exporting
