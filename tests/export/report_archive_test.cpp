/*
 * Runs ReportServiceAdapter against real temporary folders and reads the results back with libzip
 * and QFile. The adapter gets the audio through a reader coroutine, which AudioStore answers from
 * a hash keyed by take id, so a test decides which takes have audio by what it puts into the hash.
 * The takes, their texts and the stored audio together decide the entries, their order and the
 * returned counts. A write that fails or is refused has to throw ExportException and leave the
 * files in the folder as they were.
 */
#include "app/core/report.h"
#include "app/export/report_service_adapter.h"

#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace parlavox::exporting {
namespace {

using testing::await;

// The entries of a zip file, in order, with their bytes and compression method.
struct ReadEntry {
    QString name;
    QByteArray bytes;
    int method = 0;
};

// ZIP_CHECKCONS makes a damaged archive fail on opening instead of in a later comparison. The
// failure is recorded with ADD_FAILURE and an empty list is returned, because the fatal gtest
// assertions cannot be used in a function that returns a value.
QList<ReadEntry> readZip(const QString& path)
{
    QList<ReadEntry> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << error;
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // The buffer gets the uncompressed size from the entry's stat, since zip_fread writes the
        // unpacked bytes straight into it.
        ReadEntry entry{QString::fromUtf8(stat.name), QByteArray(qsizetype(stat.size), '\0'), stat.comp_method};
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        entries.append(entry);
    }
    zip_close(archive);
    return entries;
}

// Gives a report titled "Bilan" with the takes " prise 1 ", " prise 2 " and so on. The spaces
// around each text make it visible whether transcripts are trimmed.
core::ReportPtr reportWithTakes(int count)
{
    auto report = core::Report::newReport(u"Bilan"_qs);
    for (int i = 0; i < count; ++i) {
        report->addTranscription(
            std::make_shared<core::Transcription>(QString(), QStringLiteral(" prise %1 ").arg(i + 1), std::nullopt,
                                                  QList<core::LexiconCorrection>(), std::nullopt, std::nullopt));
    }
    // Called once the last take is in; the archive test expects the takes' text inside report.txt.
    report->recomputeTexts();
    return report;
}

// Stored audio per take id, read as the report database would give it.
struct AudioStore {
    QHash<QString, QByteArray> audio;
    // The reader keeps a pointer to this store, so the store must outlive the adapter that holds
    // the reader. The tests declare the store first for that reason.
    ReportServiceAdapter::TakeAudioReader reader()
    {
        // `takeId` is taken by value, so the coroutine has its own copy. An unknown id gives
        // nullopt, which the adapter counts as missing audio.
        return [this](QString takeId) -> QCoro::Task<std::optional<QByteArray>> {
            if (!audio.contains(takeId)) co_return std::nullopt;
            co_return audio.value(takeId);
        };
    }
};

TEST(ReportArchive, HoldsAudioAndTextsInOrderAndCountsMissingAudio)
{
    QTemporaryDir dir;
    auto report = reportWithTakes(12);
    report->transcriptions[4]->content = u"  \n "_qs; // blank: no transcript entry
    report->llmContent = u"\n Note mise en page. \n"_qs;
    AudioStore store;
    for (int i = 0; i < 12; ++i) {
        // Index 2, the third take, gets no audio. The others differ in length and fill byte; the
        // first is 1000 times 'a', which is compared below.
        if (i != 2) store.audio.insert(report->transcriptions[i]->id, QByteArray(1000 + i, char('a' + i)));
    }
    ReportServiceAdapter adapter(store.reader());

    // The path has no extension, so the adapter adds one and the archive is read back from
    // bilan.zip.
    const ExportArchiveSummary summary = await(adapter.writeReportArchive(dir.filePath(u"bilan"_qs), report));

    // Eleven audio entries and one missing. The blank fifth take does not change the counts, since
    // it lacks text and not audio.
    EXPECT_EQ(summary, (ExportArchiveSummary{11, 1}));
    const QList<ReadEntry> entries = readZip(dir.filePath(u"bilan.zip"_qs));
    QStringList names;
    for (const ReadEntry& entry : entries) names << entry.name;
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        // Numbers follow the take's position and keep their gaps: audio_03 and transcript_05 are
        // absent, and the takes after them are not renumbered.
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (i != 2) expected << u"audio_"_qs + n + u".wav"_qs;
        if (i != 4) expected << u"transcript_"_qs + n + u".txt"_qs;
    }
    expected << u"report.txt"_qs << u"report_formatted.txt"_qs;
    EXPECT_EQ(names, expected);
    for (const ReadEntry& entry : entries) EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name.toStdString();
    EXPECT_EQ(entries.first().bytes, QByteArray(1000, 'a'));
    // The first take's transcript comes right after its audio, without the spaces it had in the
    // report.
    EXPECT_EQ(entries[1].bytes, QByteArray("prise 1"));
    EXPECT_EQ(entries.last().bytes, QByteArray("Note mise en page."));
    EXPECT_TRUE(entries[entries.size() - 2].bytes.startsWith("Bilan\n\nprise 1"));
    // Only the archive is left in the folder: no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"bilan.zip"_qs});
}

TEST(ReportArchive, AReportWithoutTakesStillHasItsText)
{
    QTemporaryDir dir;
    auto report = reportWithTakes(0);
    AudioStore store;
    ReportServiceAdapter adapter(store.reader());
    // An upper-case extension is accepted as it is, so the file is r.ZIP and not r.ZIP.zip.
    EXPECT_EQ(await(adapter.writeReportArchive(dir.filePath(u"r.ZIP"_qs), report)), (ExportArchiveSummary{0, 0}));
    const QList<ReadEntry> entries = readZip(dir.filePath(u"r.ZIP"_qs));
    // No formatted text was set on this report, so there is no report_formatted.txt entry.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, u"report.txt"_qs);
    // The title and the blank line stay even though no content follows them.
    EXPECT_EQ(entries[0].bytes, QByteArray("Bilan\n\n"));
}

TEST(ReportArchive, ReplacesTheChosenFileButNeverOneItNamedItself)
{
    QTemporaryDir dir;
    auto report = reportWithTakes(1);
    AudioStore store;
    ReportServiceAdapter adapter(store.reader());

    // The user chose "a.zip", which exists: it is replaced.
    QFile chosen(dir.filePath(u"a.zip"_qs));
    ASSERT_TRUE(chosen.open(QIODevice::WriteOnly));
    chosen.write("old");
    chosen.close();
    await(adapter.writeReportArchive(dir.filePath(u"a.zip"_qs), report));
    // One transcript and report.txt; the store is empty, so there is no audio entry.
    EXPECT_EQ(readZip(dir.filePath(u"a.zip"_qs)).size(), 2);

    // The user chose "b"; "b.zip" exists but was not chosen: it stays as it was.
    QFile other(dir.filePath(u"b.zip"_qs));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep me");
    other.close();
    // Replacing is allowed only when the path that was passed in is the path that gets written.
    // Here the adapter added ".zip" itself, so an existing file under that name stops the write.
    EXPECT_THROW(await(adapter.writeReportArchive(dir.filePath(u"b"_qs), report)), ExportException);
    QFile kept(dir.filePath(u"b.zip"_qs));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
}

TEST(ReportArchive, AFailedWriteLeavesNothingBehind)
{
    QTemporaryDir dir;
    auto report = reportWithTakes(2);
    AudioStore store;
    ReportServiceAdapter adapter(store.reader());
    // The destination folder does not exist.
    EXPECT_THROW(await(adapter.writeReportArchive(dir.filePath(u"missing/x.zip"_qs), report)), ExportException);
    // The destination is a folder: the rename fails after the archive was written.
    QDir(dir.path()).mkdir(u"folder.zip"_qs);
    EXPECT_THROW(await(adapter.writeReportArchive(dir.filePath(u"folder.zip"_qs), report)), ExportException);
    // The filter lists files only, hidden ones included, so the directory folder.zip does not
    // appear and an empty list means that no archive or temporary file remained.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(TakeAudio, WritesTheStoredBytesOrAnswersFalseWithoutAudio)
{
    QTemporaryDir dir;
    auto report = reportWithTakes(2);
    AudioStore store;
    // Only the first take has audio. The bytes are compared exactly as stored, so they need not
    // form a playable file.
    store.audio.insert(report->transcriptions[0]->id, QByteArray("RIFF....WAVE"));
    ReportServiceAdapter adapter(store.reader());

    EXPECT_TRUE(await(adapter.writeTakeAudio(dir.filePath(u"take"_qs), report->transcriptions[0])));
    QFile written(dir.filePath(u"take.wav"_qs));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("RIFF....WAVE"));

    // A take without audio is an ordinary answer and not an error: the result is false and no
    // empty file is created.
    EXPECT_FALSE(await(adapter.writeTakeAudio(dir.filePath(u"other.wav"_qs), report->transcriptions[1])));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"other.wav"_qs)));

    // "take" again: take.wav now exists and was not chosen.
    EXPECT_THROW(await(adapter.writeTakeAudio(dir.filePath(u"take"_qs), report->transcriptions[0])), ExportException);
    // The refused write added no second file, such as a temporary one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"take.wav"_qs});
}

} // namespace
} // namespace parlavox::exporting
