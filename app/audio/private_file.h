#pragma once

#include "app/core/private_folder.h"

#include <QByteArrayView>
#include <QString>

#include <initializer_list>

namespace parlavox::audio {

// Writes `parts` to `temporaryPath` (created anew, readable by the user only), flushes it to
// disk and renames it over `path` in one step, so `path` never holds a partial file. On failure
// the temporary file is removed and core::Error is thrown; `path` is left as it was.
void replaceFileAtomically(const QString& path, const QString& temporaryPath,
                           std::initializer_list<QByteArrayView> parts);

using core::makePrivateDirectory;

} // namespace parlavox::audio
