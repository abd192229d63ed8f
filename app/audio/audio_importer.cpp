/*
 * Turns an audio file of the user's into one in the audio cache that can be transcribed, or into a
 * notice saying why not. AudioImporter::prepare leads the way: it judges a WAV file by its header,
 * copies one already in the wanted form, and sends anything else to a decoder behind a method
 * channel, with the raw WAV as a way out when the decoder refuses. The source is recorded before
 * the new file gets any content, and both are removed when the import fails. Progress messages
 * find their listener through a map keyed by destination path, which prepare fills and the channel
 * handler reads.
 */
#include "audio_importer.h"

#include "app/core/error.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/staged_recording.h"
#include "app/audio/wav_decoder.h"
#include "app/audio/wav_format.h"
#include "app/core/app_logger.h"
#include "engine/method_channel.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <algorithm>

namespace parlavox::audio {

namespace {

using core::AppLogger;

const QString kChannel = QStringLiteral("parlavox/audio_decode");

// The mode decides what happens to the rest of the file: with Truncate it is created anew with the
// header alone, with ReadWrite the samples behind the header stay. A file created here is readable
// and writable by its owner only.
void writeHeaderAt(const QString& path, QIODevice::OpenMode mode, const QByteArray& header)
{
    QFile file(path);
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw core::Error(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()).toStdString());
    }
    const bool written = file.seek(0) && file.write(header) == header.size() && file.flush();
    // Read before close(), which can reset the error.
    const QString error = file.errorString();
    file.close();
    if (!written) throw core::Error(QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
}

// Whether the App's own reader can transcribe the file as it is.
bool isReadableWav(const WavInfo& info)
{
    // A header without a single whole frame behind it is refused too, since it would give an empty
    // transcription.
    return canDecodeWavSamples(info.formatTag, info.bitsPerSample) && info.frameCount() > 0;
}

// Copies a WAV file's header and its `length` bytes of samples at `offset` to `destination`,
// the size of its audio written last: a copy cut on the way counts no audio. The error, or
// nothing. Runs on a worker.
QString copyWavNow(const QString& source, const QString& destination, qint64 offset, qint64 length)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return out.errorString();
    QByteArray header = in.read(offset);
    // The two sizes are written at byte 4 and at the four bytes before `offset`. With fewer than
    // 12 bytes these fields would overlap or fall outside the buffer.
    if (header.size() != offset || offset < 12) return QStringLiteral("its header cannot be read");
    // The first field is the RIFF size, the second the size of the data chunk, which stands right
    // before the samples. Both stay 0 until the samples are written.
    qToLittleEndian<quint32>(0, header.data() + 4);
    qToLittleEndian<quint32>(0, header.data() + offset - 4);
    if (out.write(header) != header.size()) return out.errorString();
    constexpr qint64 chunk = 1 << 20;
    // Goes in steps of 1 MiB, so memory use does not grow with the file: 2.5 MiB take three
    // rounds. Whatever follows the samples in the source is not copied.
    for (qint64 copied = 0; copied < length;) {
        const QByteArray bytes = in.read(std::min(chunk, length - copied));
        // An empty read before `length` is reached means the source shrank or cannot be read;
        // without this test the loop would never end.
        if (bytes.isEmpty()) return QStringLiteral("it ended before its audio");
        if (out.write(bytes) != bytes.size()) return out.errorString();
        copied += bytes.size();
    }
    // Pushes the samples out of QFile's buffer before the sizes that vouch for them are written.
    if (!out.flush()) return out.errorString();
    // The RIFF size leaves out its own first 8 bytes: with a 44-byte header and 32,000 bytes of
    // samples it is 32,036, and the data size is 32,000. Both fields have 32 bits, so larger
    // values are capped instead of wrapping round.
    qToLittleEndian<quint32>(quint32(std::min<qint64>(offset + length - 8, 0xFFFFFFFF)), header.data() + 4);
    qToLittleEndian<quint32>(quint32(std::min<qint64>(length, 0xFFFFFFFF)), header.data() + offset - 4);
    if (!out.seek(0) || out.write(header) != header.size() || !out.flush()) return out.errorString();
    return {};
}

// The fallback covers a missing or null entry only; a value that is no number becomes 0.
qint64 replyInteger(const QVariantMap& reply, const QString& key, qint64 fallback)
{
    const QVariant value = reply.value(key);
    return value.isValid() && !value.isNull() ? value.toLongLong() : fallback;
}

} // namespace

QString clockText(Microseconds duration)
{
    // Fractions of a second are dropped and minutes are not turned into hours: 125.9 s gives 2:05,
    // and 3,725 s gives 62:05.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

const QStringList& supportedAudioExtensions()
{
    static const QStringList extensions{
        QStringLiteral("wav"),  QStringLiteral("wave"), QStringLiteral("mp3"),  QStringLiteral("m4a"),
        QStringLiteral("m4b"),  QStringLiteral("mp4"),  QStringLiteral("aac"),  QStringLiteral("amr"),
        QStringLiteral("3gp"),  QStringLiteral("3gpp"), QStringLiteral("aif"),  QStringLiteral("aiff"),
        QStringLiteral("aifc"), QStringLiteral("caf"),  QStringLiteral("flac"), QStringLiteral("ogg"),
        QStringLiteral("oga"),  QStringLiteral("opus"), QStringLiteral("wma"),  QStringLiteral("asf")};
    return extensions;
}

QString audioFileExtension(const QString& path)
{
    // Only what follows the last dot counts: "talk.final.MP3" gives "mp3". A name without a dot,
    // or ending in one, gives an empty text, which is not in the list of supported extensions.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

bool isSupportedAudioFile(const QString& path)
{
    // Goes by the name alone. A file with a fitting name and other content is left for the decoder
    // to refuse.
    return supportedAudioExtensions().contains(audioFileExtension(path));
}

bool isWavExtension(const QString& path)
{
    const QString extension = audioFileExtension(path);
    return extension == QStringLiteral("wav") || extension == QStringLiteral("wave");
}

// These names are more than log text: audioDecodeFailureFromCode derives the decoder's error codes
// from them, so renaming one changes the code that is recognised.
QString audioDecodeFailureName(AudioDecodeFailure failure)
{
    switch (failure) {
    case AudioDecodeFailure::unsupportedFormat: return QStringLiteral("unsupportedFormat");
    case AudioDecodeFailure::noAudio: return QStringLiteral("noAudio");
    case AudioDecodeFailure::tooLong: return QStringLiteral("tooLong");
    case AudioDecodeFailure::unreadable: return QStringLiteral("unreadable");
    case AudioDecodeFailure::writeFailed: return QStringLiteral("writeFailed");
    case AudioDecodeFailure::decodeFailed: return QStringLiteral("decodeFailed");
    }
    return {};
}

QString toString(AudioDecodeFailure failure)
{
    return QStringLiteral("AudioDecodeFailure.") + audioDecodeFailureName(failure);
}

AudioDecodeFailure audioDecodeFailureFromCode(const QString& code)
{
    for (auto failure :
         {AudioDecodeFailure::unsupportedFormat, AudioDecodeFailure::noAudio, AudioDecodeFailure::tooLong,
          AudioDecodeFailure::unreadable, AudioDecodeFailure::writeFailed, AudioDecodeFailure::decodeFailed}) {
        // Rebuilds the code from the name, each capital becoming an underscore and a small letter:
        // unsupportedFormat becomes unsupported_format.
        QString snake;
        for (const QChar c : audioDecodeFailureName(failure)) {
            if (c.isUpper()) {
                snake += QLatin1Char('_');
                snake += c.toLower();
            } else {
                snake += c;
            }
        }
        if (snake == code) return failure;
    }
    // A code that matches no name still has to become a failure, so it gets the general one.
    return AudioDecodeFailure::decodeFailed;
}

QString audioImportDescriptionKey(AudioDecodeFailure failure)
{
    switch (failure) {
    case AudioDecodeFailure::noAudio: return QStringLiteral("errorImportAudioNoAudioDescription");
    case AudioDecodeFailure::tooLong: return QStringLiteral("errorImportAudioTooLongDescription");
    case AudioDecodeFailure::writeFailed: return QStringLiteral("errorImportAudioWriteDescription");
    // Listed without a default, so that the compiler can warn when a new failure has no case here.
    // These three share the general text below.
    case AudioDecodeFailure::unsupportedFormat:
    case AudioDecodeFailure::unreadable:
    case AudioDecodeFailure::decodeFailed: break;
    }
    return QStringLiteral("errorImportAudioDecodeDescription");
}

// The base class is initialised first, so its message reads `detail` before the member takes the
// text over by move.
AudioImportError::AudioImportError(AudioDecodeFailure kind, QString detail)
    : core::Error(toString(kind) + QStringLiteral(": ") + detail), kind_(kind), detail_(std::move(detail))
{}

AudioImportResult AudioImportResult::failure(const QString& source, const QString& descriptionKey,
                                             const QVariantMap& extra)
{
    QVariantMap args{{QStringLiteral("file"), QFileInfo(source).fileName()}};
    // insert() replaces an existing key, so an entry named "file" in `extra` would win over the
    // file name set above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) args.insert(it.key(), it.value());
    return {std::nullopt, core::AppNotice{kImportAudioTitleKey, descriptionKey, core::AppNoticeTone::error, args}};
}

AudioImporter::AudioImporter(engine::BinaryMessenger& messenger) : messenger_(messenger)
{
    // The handler holds its own copy of the pointer to the listener map and not the importer
    // itself, so a message arriving after the importer is gone still finds a valid map.
    engine::MethodChannel(messenger_, kChannel)
        .setAppCallHandler([listeners = progress_](const engine::MethodCall& call, engine::MethodResponder respond) {
            // Answered before the method is looked at, so the sender gets its reply for unknown
            // methods and unusable arguments too.
            respond(engine::ChannelReply::value());
            if (call.method != QStringLiteral("decodeProgress")) return;
            const QVariantMap map = call.arguments.toMap();
            const auto listener = listeners->constFind(map.value(QStringLiteral("destination")).toString());
            bool ok = false;
            const double fraction = map.value(QStringLiteral("fraction")).toDouble(&ok);
            // A message for an import that has ended finds no listener and is dropped, as is a
            // fraction that is no number. Values slightly out of range are pulled in: 1.04 becomes
            // 1.0.
            if (listener != listeners->cend() && *listener && ok) (*listener)(std::clamp(fraction, 0.0, 1.0));
        });
}

// Failures the user can be told about come back as a result with a notice and no path: an
// unsupported or damaged file, a refusing decoder, a full cache. Anything else is thrown. A file
// that was cut short can succeed and carry a notice as well.
QCoro::Task<AudioImportResult> AudioImporter::prepare(QString source, std::optional<QString> reportId,
                                                      Progress progress)
{
    // A kept import whose staging was cut is made again from its file while that is unchanged:
    // the whole file, rather than the part staged before the cut.
    if (isStagedRecording(source)) {
        const std::optional<KeptImport> kept = keptImportOf(source);
        const std::optional<ImportSource> from = importSourceOf(source);
        // All three are needed: without a recorded source there is nothing to convert again, and
        // the staged file is then handled like any other.
        if (kept && kept->convertedAgain && from) {
            AppLogger::instance().info(QStringLiteral("Importing %1 again: its staging was cut").arg(kept->fileName));
            auto again = prepare(from->path, reportId, std::move(progress));
            AudioImportResult result = co_await again;
            // The old file goes only once its replacement exists, so a failed second try loses
            // nothing.
            if (result.path) removeStagedRecording(source);
            co_return result;
        }
    }
    if (!isSupportedAudioFile(source)) {
        co_return AudioImportResult::failure(
            source, QStringLiteral("errorImportAudioUnsupportedDescription"),
            {{QStringLiteral("extensions"), supportedAudioExtensions().join(QStringLiteral(", "))}});
    }
    // A WAV file is judged by its header before anything is converted.
    const std::optional<WavInfo> wav = readWavInfo(source);
    // Set only for a WAV file holding less audio than its header declares; it then travels with
    // the successful result.
    std::optional<core::AppNotice> cutShort;
    if (wav) {
        if (!isUsableSampleRate(wav->sampleRate)) {
            AppLogger::instance().error(
                QStringLiteral("Could not import %1: its rate of %2 Hz is unusable").arg(source).arg(wav->sampleRate));
            co_return AudioImportResult::failure(source, sampleRateDescriptionKey,
                                                 {{QStringLiteral("rate"), wav->sampleRate}});
        }
        if (wav->isCutShort()) {
            // A copy with the declared length, used only to work out how long the recording should
            // have been. At 32,000 bytes a second, 1,920,000 declared and 960,000 present bytes
            // give the notice 1:00 and 0:30.
            WavInfo announced = *wav;
            announced.dataLength = wav->declaredDataLength;
            const Microseconds present = wavDuration(*wav);
            AppLogger::instance().warning(QStringLiteral("%1 was cut short: %2 of its %3 bytes of audio are there")
                                              .arg(source)
                                              .arg(wav->dataLength)
                                              .arg(wav->declaredDataLength));
            // Too little is left to be worth transcribing, so the import fails instead of
            // succeeding with a note.
            if (present < kShortestCutShortImport) {
                co_return AudioImportResult::failure(source, truncatedDescriptionKey);
            }
            cutShort = core::AppNotice{cutShortTitleKey,
                                       cutShortDescriptionKey,
                                       core::AppNoticeTone::info,
                                       {{QStringLiteral("file"), QFileInfo(source).fileName()},
                                        {QStringLiteral("present"), clockText(present)},
                                        {QStringLiteral("announced"), clockText(wavDuration(announced))}}};
        }
    }
    // A file already staged (a kept take) is transcribed where it lies; any other file the
    // transcription can read as it is is copied into the audio cache with its record, so that
    // an end of the application before its take is stored leaves it to be offered again.
    if (wav && isCanonicalWav(source)) {
        auto staging = useAsItIs(source, *wav, reportId, cutShort);
        co_return co_await staging;
    }

    const QString destination = newImportPath(reportId);
    std::optional<AudioImportError> refused;
    if (progress) progress_->insert(destination, std::move(progress));
    // Takes the listener out on every way out of this function, exceptions included. Removing a
    // key that was never inserted does no harm.
    auto forget = qScopeGuard([listeners = progress_, destination] { listeners->remove(destination); });
    try {
        // Comes before the conversion, so that an import cut in the middle can be traced back to
        // its file and made again by the branch at the top.
        recordImportSource(destination, source);
        auto converting = convert(source, destination);
        QString converted = co_await converting;
        co_return AudioImportResult{std::move(converted), cutShort};
    } catch (const AudioImportError& error) {
        // Copied out of the handler because C++ allows no co_await inside a catch block, and the
        // raw import below has to await.
        refused = error;
    } catch (...) {
        const bool full = isAudioCacheFull();
        removePartial(destination);
        // Only a full cache is turned into a notice here; other errors, such as a destination that
        // cannot be opened, go on to the caller.
        if (!full) throw;
        co_return cacheFullFailure(source);
    }
    // Measured before the partial file goes and frees its space.
    const bool full = isAudioCacheFull();
    removePartial(destination);
    // Used raw only when the App's own reader can transcribe it: anything else would fail later
    // with nothing to show for it.
    if (isWavExtension(source) && wav && isReadableWav(*wav)) {
        AppLogger::instance().warning(QStringLiteral("Decoder refused ") + source + QStringLiteral(" (")
                                      + audioDecodeFailureName(refused->kind()) + QStringLiteral("), using it raw"));
        auto staging = useAsItIs(source, *wav, reportId, cutShort);
        co_return co_await staging;
    }
    // Comes before the decoder's own reason, since a full file system may be what made it fail.
    if (full) co_return cacheFullFailure(source);
    AppLogger::instance().error(QStringLiteral("Could not import ") + source + QStringLiteral(": ")
                                + QString::fromUtf8(refused->what()));
    co_return AudioImportResult::failure(source, audioImportDescriptionKey(refused->kind()),
                                         {{QStringLiteral("minutes"), kImportMaxMinutes}});
}

AudioImportResult AudioImporter::cacheFullFailure(const QString& source)
{
    AppLogger::instance().error(
        QStringLiteral("Could not import %1: the audio cache %2 is full").arg(source, audioCacheDirectoryPath()));
    // Rounds up to whole megabytes of 1,000,000 bytes, so that the advice is never too small: an
    // hour would take 115,200,044 bytes and be given as 116.
    const qint64 megabytes = (audioCacheBytesFor(kImportMaxSeconds) + 999'999) / 1'000'000;
    return AudioImportResult::failure(
        source, cacheFullDescriptionKey,
        {{QStringLiteral("minutes"), kImportMaxMinutes}, {QStringLiteral("megabytes"), megabytes}});
}

QCoro::Task<AudioImportResult> AudioImporter::useAsItIs(QString source, WavInfo wav, std::optional<QString> reportId,
                                                        std::optional<core::AppNotice> notice)
{
    // A staged file already lies in the cache, so a second copy would only take space.
    if (isStagedRecording(source)) co_return AudioImportResult{source, notice};
    auto staging = stageCopy(source, wav, reportId);
    const std::optional<QString> staged = co_await staging;
    if (!staged) co_return cacheFullFailure(source);
    co_return AudioImportResult{*staged, notice};
}

// Ends in one of three ways: the path of the copy, nothing when the cache is full, or an exception
// for any other failure. useAsItIs relies on this when it reports an empty result as a full cache.
QCoro::Task<std::optional<QString>> AudioImporter::stageCopy(QString source, WavInfo wav,
                                                             std::optional<QString> reportId)
{
    const QString destination = newImportPath(reportId);
    try {
        recordImportSource(destination, source);
    } catch (const std::exception& error) {
        AppLogger::instance().error(QStringLiteral("Could not record the import of ") + source + QStringLiteral(": ")
                                    + QString::fromUtf8(error.what()));
        removePartial(destination);
        if (isAudioCacheFull()) co_return std::nullopt;
        throw;
    }
    // The copy runs on a worker thread, so a long file does not hold up the calling thread. Its
    // failure comes back as text, empty on success.
    QFuture<QString> work = QtConcurrent::run(copyWavNow, source, destination, wav.dataOffset, wav.dataLength);
    const QString failure = co_await work;
    if (failure.isEmpty()) {
        AppLogger::instance().info(QStringLiteral("Imported %1 as it is").arg(QFileInfo(source).fileName()));
        co_return destination;
    }
    // Has to be measured before the partial copy is removed, which would free the very space in
    // question.
    const bool full = isAudioCacheFull();
    removePartial(destination);
    if (full) co_return std::nullopt;
    throw core::Error(QStringLiteral("Could not copy %1: %2").arg(source, failure).toStdString());
}

bool AudioImporter::isCanonicalWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    try {
        // Only the first 65,536 bytes are read, so the real file size is passed along with them. A
        // file that is no WAV makes the parser throw, which counts as a plain no.
        const WavInfo info = parseWavHeader(file.read(65536), file.size());
        // All four must hold: a 16-bit mono file at 44,100 Hz still goes through the decoder.
        return info.formatTag == kWavFormatPcm && info.bitsPerSample == 16 && info.sampleRate == 16000
            && info.channels == 1;
    } catch (const std::exception&) {
        return false;
    }
}

QString AudioImporter::newImportPath(const std::optional<QString>& reportId)
{
    return newStagedTakePath(kImportedTakeKind, reportId);
}

// Writes the header twice. The first declares no samples and reserves the space the decoder writes
// behind; the second gives the real size, rate and channels. A conversion cut in between therefore
// leaves a file that counts no audio.
QCoro::Task<QString> AudioImporter::convert(QString source, QString destination)
{
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // The decoder fills an existing file after its header.
    writeHeaderAt(destination, QIODevice::WriteOnly | QIODevice::Truncate, buildWavHeader(1, 0, 16000));
    auto decoding = decodeToWav(destination, source);
    const DecodedAudio decoded = co_await decoding;
    // Also catches a reply without a byte count, which decodeToWav reads as 0.
    if (decoded.bytes <= 0)
        throw AudioImportError(AudioDecodeFailure::noAudio, QStringLiteral("The decoder wrote no samples"));
    // ReadWrite without Truncate matters here: truncating would throw away the samples just
    // decoded. The values come from the decoder's answer, not from what was asked for.
    writeHeaderAt(destination, QIODevice::ReadWrite,
                  buildWavHeader(int(decoded.channels), decoded.bytes, decoded.sampleRate));
    AppLogger::instance().info(QStringLiteral("Imported %1 as %2 frames at %3 Hz, %4 ch")
                                   .arg(QFileInfo(source).fileName())
                                   .arg(decoded.frames)
                                   .arg(decoded.sampleRate)
                                   .arg(decoded.channels));
    co_return destination;
}

QCoro::Task<DecodedAudio> AudioImporter::decodeToWav(QString destination, QString source)
{
    engine::MethodChannel channel(messenger_, kChannel);
    // headerBytes must match the length of the header convert has already written, or the samples
    // would overlap it or leave a gap.
    const QVariantMap arguments{
        {QStringLiteral("source"), source},
        {QStringLiteral("destination"), destination},
        {QStringLiteral("sampleRate"), qint64(16000)},
        {QStringLiteral("channels"), qint64(1)},
        {QStringLiteral("bitsPerSample"), qint64(16)},
        {QStringLiteral("headerBytes"), qint64(kCanonicalWavHeaderSize)},
        {QStringLiteral("maxSeconds"), kImportMaxSeconds},
    };
    auto calling = channel.invokeMethod(QStringLiteral("decodeToWav"), arguments);
    const engine::ChannelReply reply = co_await calling;
    switch (reply.kind()) {
    case engine::ChannelReply::Kind::MissingHandler:
    case engine::ChannelReply::Kind::NotImplemented:
        AppLogger::instance().warning(QStringLiteral("Audio decode channel unavailable, refusing \"") + source
                                      + QStringLiteral("\""));
        // A missing decoder is reported as a refusal of the format, so that prepare can still use
        // a readable WAV file raw.
        throw AudioImportError(AudioDecodeFailure::unsupportedFormat,
                               QStringLiteral("The runner has no audio decoder"));
    case engine::ChannelReply::Kind::Error:
        // The code decides the kind of failure and stands in for the message when that is empty.
        throw AudioImportError(audioDecodeFailureFromCode(reply.errorCode()),
                               reply.errorMessage().isEmpty() ? reply.errorCode() : reply.errorMessage());
    case engine::ChannelReply::Kind::Value: break;
    }
    // Catches an empty answer too, which would otherwise turn into an empty map and be mistaken
    // for a file without audio.
    if (reply.result().typeId() != QMetaType::QVariantMap) {
        throw AudioImportError(AudioDecodeFailure::decodeFailed,
                               QStringLiteral("The decoder answered ")
                                   + QString::fromLatin1(reply.result().typeName()));
    }
    const QVariantMap map = reply.result().toMap();
    DecodedAudio decoded;
    // Missing counts become 0, which convert treats as no audio. A missing rate or channel count
    // is taken to be the 16,000 Hz and one channel requested.
    decoded.frames = replyInteger(map, QStringLiteral("frames"), 0);
    decoded.bytes = replyInteger(map, QStringLiteral("bytes"), 0);
    decoded.sampleRate = replyInteger(map, QStringLiteral("sampleRate"), 16000);
    decoded.channels = replyInteger(map, QStringLiteral("channels"), 1);
    co_return decoded;
}

void AudioImporter::removePartial(const QString& path)
{
    // The record goes first and regardless of the file, since an import can fail after its record
    // is written and before its audio file exists.
    removeImportSourceRecord(path);
    QFile file(path);
    if (!file.exists()) return;
    // Only logged: the callers are already dealing with the error that ended the import, and this
    // one must not replace it.
    if (!file.remove()) {
        AppLogger::instance().warning(QStringLiteral("Could not remove the half-written import ") + path
                                      + QStringLiteral(": ") + file.errorString());
    }
}

} // namespace parlavox::audio
