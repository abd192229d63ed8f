#pragma once

#include "app/core/error.h"

#include <QString>
#include <QStringList>

namespace parlavox::models {

// Extracts a model archive (any format libarchive reads, .tar.bz2 here) into a folder, safely:
// the first path component of every entry is dropped (the archive's top-level folder), and only
// regular files whose remaining name is one of the expected names are written, directly into
// the folder, never following links. Links, devices, absolute paths, ".." components, a
// duplicated expected name or more than maxBytes of output refuse the whole archive. Other
// regular files and folders are skipped. Blocking: call it off the UI thread.
class ArchiveExtractor {
public:
    // Throws ArchiveError when the archive is refused or cannot be read or written out.
    static void extract(const QString& archivePath, const QString& targetFolder, const QStringList& expectedNames,
                        qint64 maxBytes);
};

// Why an archive was not extracted.
class ArchiveError : public core::Error {
public:
    using core::Error::Error;
};

} // namespace parlavox::models
