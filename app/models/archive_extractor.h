#pragma once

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
    struct Result {
        bool ok = false;
        QString error; // English, when not ok
    };

    static Result extract(const QString& archivePath, const QString& targetFolder, const QStringList& expectedNames,
                          qint64 maxBytes);
};

} // namespace parlavox::models
