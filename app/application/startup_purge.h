#pragma once

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::application {

// False only when the stored configuration ("app_config") is a JSON object whose
// "keepDataOnClose" is the boolean false; an absent, unreadable or malformed configuration
// keeps the data.
bool shouldKeepStoredData(core::PreferencesStore& store);

// Deletes the playback copies of stored takes; then, when the data is not to be kept, deletes the database file and its companions that exist,
// then the audio cache folder. A failure stops the purge and is logged ("Startup purge
// failed: ..."); it never reaches the caller.
void purgeDataAtStartup(core::PreferencesStore& store);

} // namespace parlavox::application
