#pragma once

#include <QString>

namespace parlavox::application {

// Whether the file's real location (links resolved) lies inside the folder's real location.
bool liesInsideFolder(const QString& file, const QString& folder);

// Deletes a transcribed take's staged WAV when it is a plain file inside the audio cache folder
// (real paths compared, so neither "..", nor a link, nor a look-alike sibling folder leads out).
// Imported files elsewhere are never touched. A failure is logged as a warning and goes no
// further. Returns whether a file was deleted.
bool removeStagedRecording(const QString& path, const QString& audioCacheFolder);

} // namespace parlavox::application
