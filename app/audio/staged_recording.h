#pragma once

#include <QString>

namespace parlavox::audio {

// Deletes a staged take (a WAV recorded or imported into the audio cache folder) once its audio
// is stored elsewhere. A file outside the audio cache folder is never touched; a failure is
// logged as a warning ("Could not remove the staged recording: ...") and goes no further.
void removeStagedRecording(const QString& path);

// True when `path` names an existing file inside the audio cache folder (links resolved).
bool isStagedRecording(const QString& path);

} // namespace parlavox::audio
