#pragma once

#include "app/core/error.h"

#include <QString>
#include <QStringList>

namespace parlavox::audio {

// The audio cache folder cannot be used safely (someone else's, a link, not a folder, ...).
class AudioCacheError : public core::Error {
public:
    using core::Error::Error;
};

// The private per-user folder "parlavox_tmp_dir" that holds takes, imports, the microphone
// test and playback copies: in $XDG_RUNTIME_DIR when that is a usable private folder of this
// user, otherwise in the user's cache folder. Never in the shared system temporary folder.
// Nothing is created.
QString audioCacheDirectoryPath();

// audioCacheDirectoryPath(), created with mode 0700 when missing, then checked before use: a
// real folder (not a symbolic link) owned by this user, its mode tightened to 0700. Throws
// AudioCacheError when it cannot be made safe.
QString audioCacheDirectory();

// Deletes the audio cache folder with everything in it, and prints the outcome on the console
// ("Audio cache cleaned with success!" or "Error cleaning audio cache : " and the error).
// A symbolic link in its place is removed without touching its target. Never throws; false
// when the folder could not be deleted.
bool clearAudioCache();

// The same, except that the files listed in `keep` (takes still waiting to be transcribed)
// stay in the folder with the folder itself. An empty list deletes everything.
bool clearAudioCache(const QStringList& keep);

} // namespace parlavox::audio
