#pragma once

#include "app/audio/wav_format.h"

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
// is stored elsewhere, with its import record. A file outside the audio cache folder is never
// touched; a failure is logged as a warning ("Could not remove the staged recording: ...") and
// goes no further.
void removeStagedRecording(const QString& path);

// True when `path` names an existing file inside the audio cache folder (links resolved).
bool isStagedRecording(const QString& path);

// The file an import was made from, recorded beside its staged WAV ("<staged name>.source")
// before the first byte of audio is staged: a take kept across an end of the application is
// offered as that file, and converted again from it when its staging was cut.
struct ImportSource {
    QString path;
    qint64 size = -1;
    qint64 modifiedMs = -1;
};

// "<folder>/import_<ms>_<report id>.source" for "<folder>/import_<ms>_<report id>.wav".
QString importSourceRecordPath(const QString& stagedPath);
// Records `source` (its path, size and time of change) for the staged file. Throws core::Error.
void recordImportSource(const QString& stagedPath, const QString& source);
// The recorded source of a staged import; none for a recording, an import of an earlier
// version, or an unreadable record.
std::optional<ImportSource> importSourceOf(const QString& stagedPath);
// The file is still where it was imported from, with the same size and time of change.
bool isUnchanged(const ImportSource& source);
// Deletes the record of a staged file, if any.
void removeImportSourceRecord(const QString& stagedPath);

// A kept import as the physician is told of it.
struct KeptImport {
    // The name of the file it was made from.
    QString fileName;
    // Its conversion (or copy) ended before the whole file was staged: the header of the staged
    // file still counts no audio.
    bool cut = false;
    // Cut, and its file is still there, unchanged: it is converted again from that file.
    bool convertedAgain = false;
    // The audio staged before the cut.
    Microseconds present{0};
};
// What a staged file is as a kept import; none when it is no import with a record.
std::optional<KeptImport> keptImportOf(const QString& stagedPath);

} // namespace parlavox::audio
