#pragma once

#include <QByteArrayView>
#include <QString>

#include <initializer_list>

namespace parlavox::audio {

// Writes `parts` to `temporaryPath` (created anew, readable by the user only), flushes it to
// disk and renames it over `path` in one step, so `path` never holds a partial file. On failure
// the temporary file is removed and std::runtime_error is thrown; `path` is left as it was.
void replaceFileAtomically(const QString& path, const QString& temporaryPath,
                           std::initializer_list<QByteArrayView> parts);

// Creates a folder and its parents; the folder itself is created readable by the user only.
// Throws std::runtime_error when it cannot be created or is not a folder.
void makePrivateDirectory(const QString& path);

} // namespace parlavox::audio
