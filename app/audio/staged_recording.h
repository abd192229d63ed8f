#pragma once

#include <QString>

#include <optional>

namespace parlavox::audio {

// The kinds of staged takes: a recorded take ("recording") and a converted import ("import").
inline const QString kRecordedTakeKind = QStringLiteral("recording");
inline const QString kImportedTakeKind = QStringLiteral("import");

// A staged take's file names the report it is for from its first byte on disk:
// "<kind>_<milliseconds>_<report id>.wav" in the audio cache folder. A file of an earlier
// version ("<kind>_<milliseconds>.wav") names none; so does a new one whose report id could not
// be part of a file name (anything but letters, digits and "-", or longer than 64).
// A new, unused path of that form in the audio cache folder (created when missing). Throws
// AudioCacheError when the folder cannot be used.
QString newStagedTakePath(const QString& kind, const std::optional<QString>& reportId);
// The report a staged take's file is for, read from its name; none for any other file.
std::optional<QString> stagedTakeReportId(const QString& path);
// Whether the file name is a staged take's ("recording_..." or "import_..."), bound or not.
bool isStagedTakeName(const QString& fileName);

// Deletes a staged take (a WAV recorded or imported into the audio cache folder) once its audio
// is stored elsewhere. A file outside the audio cache folder is never touched; a failure is
// logged as a warning ("Could not remove the staged recording: ...") and goes no further.
void removeStagedRecording(const QString& path);

// True when `path` names an existing file inside the audio cache folder (links resolved).
bool isStagedRecording(const QString& path);

} // namespace parlavox::audio
