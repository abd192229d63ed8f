/*
 * Names the takes staged in the audio cache folder, recognises them again and deletes them with
 * what belongs to them. The file name carries the report id, so the binding can be read back
 * without any other record. An import also has a small JSON record beside its WAV, holding the
 * path, size and change time of its source. After an interrupted run, that record and the WAV
 * header together tell whether the staging was cut and whether it can be repeated.
 */
#include "staged_recording.h"

#include "audio_cache_directory.h"
#include "private_file.h"

#include "app/core/app_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace parlavox::audio {

namespace {

// A report id that may stand in a file name.
const QString reportIdPattern = QStringLiteral("[0-9A-Za-z-]{1,64}");

// The name of a staged take bound to a report.
const QRegularExpression& boundTakePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:%1|%2)_[0-9]+_(%3)\\.wav$").arg(kRecordedTakeKind, kImportedTakeKind, reportIdPattern));
    return pattern;
}

bool isNameableReportId(const QString& id)
{
    static const QRegularExpression pattern(QLatin1Char('^') + reportIdPattern + QLatin1Char('$'));
    return pattern.match(id).hasMatch();
}

} // namespace

QString newStagedTakePath(const QString& kind, const std::optional<QString>& reportId)
{
    const QDir folder(audioCacheDirectory());
    // An id that does not fit the pattern is left out rather than altered:
    // "recording_1000_ab-12.wav" with a usable id, "recording_1000.wav" without one.
    const QString binding = reportId && isNameableReportId(*reportId) ? QLatin1Char('_') + *reportId : QString();
    // Named by the time; a take still waiting in the cache is never overwritten.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    QString path;
    do {
        // A taken name moves the stamp on by one millisecond until a free one is found, so the
        // number can run slightly ahead of the clock.
        path = folder.filePath(QStringLiteral("%1_%2%3.wav").arg(kind).arg(stamp++).arg(binding));
    } while (QFileInfo::exists(path));
    return path;
}

std::optional<QString> stagedTakeReportId(const QString& path)
{
    // Only the name is examined; the folder and the file's existence are not checked.
    const QRegularExpressionMatch match = boundTakePattern().match(QFileInfo(path).fileName());
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

bool isStagedTakeName(const QString& fileName)
{
    // Looser than the bound pattern: the middle part is not checked, so names without a report id
    // pass as well.
    return (fileName.startsWith(kRecordedTakeKind + QLatin1Char('_'))
            || fileName.startsWith(kImportedTakeKind + QLatin1Char('_')))
        && fileName.endsWith(QStringLiteral(".wav"));
}

bool isStagedRecording(const QString& path)
{
    if (path.isEmpty()) return false;
    try {
        // Canonical paths resolve links and are empty for what does not exist, hence the checks
        // for empty.
        const QString folder = QDir(audioCacheDirectoryPath()).canonicalPath();
        const QString file = QFileInfo(path).canonicalFilePath();
        return !folder.isEmpty() && !file.isEmpty() && QFileInfo(file).isFile()
            && file.startsWith(folder + QLatin1Char('/'));
    } catch (const std::exception&) {
        return false;
    }
}

void removeStagedRecording(const QString& path)
{
    if (!isStagedRecording(path)) return;
    QFile file(path);
    if (!file.remove()) {
        core::AppLogger::instance().warning(QStringLiteral("Could not remove the staged recording: ")
                                            + file.errorString());
        // The import record is kept while its audio is still on disk, so the remaining file can
        // still be traced to its source.
        return;
    }
    removeImportSourceRecord(path);
}

QString importSourceRecordPath(const QString& stagedPath)
{
    QString record = stagedPath;
    if (record.endsWith(QStringLiteral(".wav"))) record.chop(4);
    return record + QStringLiteral(".source");
}

void recordImportSource(const QString& stagedPath, const QString& source)
{
    const QFileInfo file(source);
    // The absolute path keeps the record valid when a later run has another working directory.
    QJsonObject record{{QStringLiteral("path"), file.absoluteFilePath()},
                       {QStringLiteral("size"), file.size()},
                       {QStringLiteral("modified"), file.lastModified().toMSecsSinceEpoch()}};
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    const QString path = importSourceRecordPath(stagedPath);
    replaceFileAtomically(path, path + QStringLiteral(".part"), {bytes});
}

std::optional<ImportSource> importSourceOf(const QString& stagedPath)
{
    if (!QFileInfo(stagedPath).fileName().startsWith(kImportedTakeKind + QLatin1Char('_'))) return std::nullopt;
    QFile file(importSourceRecordPath(stagedPath));
    // A record is a few hundred bytes; anything larger is no record of this application's.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 65536) return std::nullopt;
    // Malformed JSON yields an empty object and so an empty path, which is answered as no record.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject record = document.object();
    const QString path = record.value(QStringLiteral("path")).toString();
    if (path.isEmpty()) return std::nullopt;
    // A missing size or time becomes -1; no file has size -1, so a record without a size never
    // counts as unchanged.
    return ImportSource{path, record.value(QStringLiteral("size")).toInteger(-1),
                        record.value(QStringLiteral("modified")).toInteger(-1)};
}

bool isUnchanged(const ImportSource& source)
{
    const QFileInfo file(source.path);
    // Compares size and change time only, not the contents.
    return file.isFile() && file.size() == source.size && file.lastModified().toMSecsSinceEpoch() == source.modifiedMs;
}

void removeImportSourceRecord(const QString& stagedPath)
{
    QFile record(importSourceRecordPath(stagedPath));
    if (record.exists() && !record.remove()) {
        core::AppLogger::instance().warning(QStringLiteral("Could not remove the record of an import: ")
                                            + record.errorString());
    }
}

std::optional<KeptImport> keptImportOf(const QString& stagedPath)
{
    const std::optional<ImportSource> source = importSourceOf(stagedPath);
    if (!source) return std::nullopt;
    KeptImport kept;
    kept.fileName = QFileInfo(source->path).fileName();
    const std::optional<WavInfo> staged = readWavInfo(stagedPath);
    // The staging writes the size of the audio into the header last.
    kept.cut = !staged || staged->declaredDataLength == 0;
    if (staged) kept.present = wavDuration(*staged);
    // A complete import is never converted again, even when its source is unchanged.
    kept.convertedAgain = kept.cut && isUnchanged(*source);
    return kept;
}

} // namespace parlavox::audio
