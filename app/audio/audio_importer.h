#pragma once

#include "app/core/app_notice.h"
#include "app/audio/wav_format.h"
#include "app/core/error.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace parlavox::engine {
class BinaryMessenger;
}

namespace parlavox::audio {

// "m:ss" of a length of audio, as the take list shows it.
QString clockText(Microseconds duration);

// The accepted extensions, in the order shown to the user.
const QStringList& supportedAudioExtensions();
// The text after the last "." of the whole path, lower case; empty without a ".".
QString audioFileExtension(const QString& path);
bool isSupportedAudioFile(const QString& path);
bool isWavExtension(const QString& path);

enum class AudioDecodeFailure { unsupportedFormat, noAudio, tooLong, unreadable, writeFailed, decodeFailed };

QString audioDecodeFailureName(AudioDecodeFailure failure);
// "AudioDecodeFailure.noAudio"
QString toString(AudioDecodeFailure failure);
// The failure whose name in snake case is `code` ("no_audio"); decodeFailed for any other.
AudioDecodeFailure audioDecodeFailureFromCode(const QString& code);
// The notice description of a failure.
QString audioImportDescriptionKey(AudioDecodeFailure failure);

// message() is "<kind>: <detail>".
class AudioImportError : public core::Error {
public:
    AudioImportError(AudioDecodeFailure kind, QString detail);
    AudioDecodeFailure kind() const { return kind_; }
    const QString& detail() const { return detail_; }

private:
    AudioDecodeFailure kind_;
    QString detail_;
};

// The Runner decoder's reply.
struct DecodedAudio {
    qint64 frames = 0;
    qint64 bytes = 0;
    qint64 sampleRate = 16000;
    qint64 channels = 1;
};

// The WAV file to transcribe, or the notice that explains why there is none. With a path, a
// notice says what the physician should know about it (only part of the file was there).
struct AudioImportResult {
    std::optional<QString> path;
    std::optional<core::AppNotice> notice;

    static AudioImportResult file(QString path) { return {std::move(path), std::nullopt}; }
    // Title "errorImportAudioTitle", tone error, `file` = the source's base name plus `extra`.
    static AudioImportResult failure(const QString& source, const QString& descriptionKey,
                                     const QVariantMap& extra = {});
};

inline const QString kImportAudioTitleKey = QStringLiteral("errorImportAudioTitle");
// The longest import, in minutes as the notices show it and in seconds for the decoder.
inline const QString kImportMaxMinutes = QStringLiteral("240");
inline constexpr qint64 kImportMaxSeconds = 14400;
// A WAV file cut short with less audio than this left holds nothing worth transcribing.
inline constexpr Microseconds kShortestCutShortImport{1'000'000};

// Turns an audio file into a 16 kHz mono 16-bit WAV to transcribe: a canonical WAV is used
// where it lies; anything else is decoded by the Runner ("parlavox/audio_decode") into a new
// file of the audio cache folder whose header is written here. UI thread only.
class AudioImporter {
public:
    // Told the share of a conversion done (0 to 1), as the Runner's decoder reports it.
    using Progress = std::function<void(double fraction)>;

    explicit AudioImporter(engine::BinaryMessenger& messenger);

    // A WAV file at a rate outside isUsableSampleRate (argument `rate`).
    static inline const QString sampleRateDescriptionKey = QStringLiteral("errorImportAudioSampleRateDescription");
    // A WAV file cut short with almost nothing left.
    static inline const QString truncatedDescriptionKey = QStringLiteral("errorImportAudioTruncatedDescription");
    // A WAV file cut short whose audio is imported (arguments `file`, `present`, `announced`).
    static inline const QString cutShortTitleKey = QStringLiteral("importAudioCutShortTitle");
    static inline const QString cutShortDescriptionKey = QStringLiteral("importAudioCutShortDescription");
    // The audio cache had no room for the converted file (arguments `minutes` and `megabytes`,
    // what the longest import needs there).
    static inline const QString cacheFullDescriptionKey = QStringLiteral("errorImportAudioCacheFullDescription");

    // Expected failures become the result's notice; other errors (file errors while writing
    // the header) are thrown after the half-written file is removed. Every file is staged in the
    // audio cache (converted, or copied when it can be transcribed as it is), named for the
    // report `reportId` it is for (newStagedTakePath) and recorded with the file it was made
    // from (recordImportSource). A kept import whose staging was cut is made again from that
    // file while it is unchanged.
    QCoro::Task<AudioImportResult> prepare(QString source, std::optional<QString> reportId = std::nullopt,
                                           Progress progress = {});

    // A 16 kHz mono 16-bit PCM WAV (read from its first 64 KiB). Never throws.
    static bool isCanonicalWav(const QString& path);
    // "import_<ms>_<report id>.wav" in the audio cache folder (created when missing).
    static QString newImportPath(const std::optional<QString>& reportId = std::nullopt);
    QCoro::Task<QString> convert(QString source, QString destination);
    QCoro::Task<DecodedAudio> decodeToWav(QString destination, QString source);
    // Removes a half-written staged file and its record.
    static void removePartial(const QString& path);
    // The notice of an import refused because the audio cache is full.
    static AudioImportResult cacheFullFailure(const QString& source);

private:
    // A file the transcription reads as it is: a staged one where it lies, any other staged by
    // stageCopy; `notice` goes with it.
    QCoro::Task<AudioImportResult> useAsItIs(QString source, WavInfo wav, std::optional<QString> reportId,
                                             std::optional<core::AppNotice> notice);
    // Copies a WAV file the transcription reads as it is into the audio cache, with its
    // record; the copy's path, or none when the audio cache is full. Throws on other failures.
    QCoro::Task<std::optional<QString>> stageCopy(QString source, WavInfo wav, std::optional<QString> reportId);

    // The conversions under way that want to be told, by destination.
    using Listeners = QHash<QString, Progress>;

    engine::BinaryMessenger& messenger_;
    // Shared with the channel's handler, which may outlive this importer.
    std::shared_ptr<Listeners> progress_ = std::make_shared<Listeners>();
};

} // namespace parlavox::audio
