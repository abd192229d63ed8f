#pragma once

#include <QStringList>

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::application {

// False only when the stored configuration ("app_config") is a JSON object whose
// "keepDataOnClose" is the boolean false; an absent, unreadable or malformed configuration
// keeps the data.
bool shouldKeepStoredData(core::PreferencesStore& store);

// Deletes the playback copies of stored takes; then, when the data is not to be kept, deletes the database file and its
// companions that exist, then the audio cache folder. A failure stops the purge and is logged ("Startup purge failed:
// ..."); it never reaches the caller. Takes the last close kept untranscribed (still queued, never queued, or failed)
// stay in the audio cache folder, whatever the policy, until the next close.
void purgeDataAtStartup(core::PreferencesStore& store);

// The takes left in the audio cache folder by a previous run (recorded or converted for an
// import: "recording_*.wav", "import_*.wav", regular files only), oldest first.
QStringList takesLeftInAudioCache();

} // namespace parlavox::application
