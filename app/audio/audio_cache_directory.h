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

// The same, except that the files listed in `keep` (takes still waiting to be transcribed),
// with the records of the imports among them,
// stay in the folder with the folder itself. An empty list deletes everything.
bool clearAudioCache(const QStringList& keep);

// Below this much free space the audio cache's file system counts as full: a second of a take
// is 32,000 bytes, and the file system holds its pages whole.
inline constexpr qint64 kAudioCacheFullMargin = 1024 * 1024;
// The audio cache lives on a RAM file system capped at a share of memory: true when what is
// left there would not hold a few seconds more of audio. False when it cannot be measured.
bool isAudioCacheFull();
// The bytes a 16 kHz mono 16-bit WAV of that many seconds takes in the audio cache.
inline constexpr qint64 audioCacheBytesFor(qint64 seconds)
{
    return 44 + seconds * 16000 * 2;
}

} // namespace parlavox::audio
