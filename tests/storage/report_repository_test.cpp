/*
 * Checks that reports, their takes and the takes' audio survive the trip into an encrypted
 * database file and back. A test builds objects in memory, writes them through the repository,
 * then compares what a load gives back or what a column holds when read by plain SQL. Both views
 * go through the one provider of the fixture, so they see the same database, and await turns the
 * asynchronous calls into plain values. The tests put a take into its report's list before saving
 * it and take it out before deleting it, since both calls receive the report along with the take.
 */
#include "storage_test_support.h"

#include "app/core/row_id.h"
#include "app/storage/report_repository.h"

#include <QDateTime>

using namespace parlavox;
using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using core::Report;
using core::ReportPtr;
using core::Transcription;
using core::TranscriptionPtr;
using parlavox::testing::await;

namespace {

// The three timestamps get the same instant, so a test that sorts reports gets the order of
// createdMs whichever of them the query uses. Negative values are allowed and mean a time before
// 1970.
ReportPtr makeReport(const QString& title, qint64 createdMs)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(createdMs);
    return std::make_shared<Report>(core::newRowId(), title, QString(), QString(), QString(), at, at, at);
}

// Raw and processed text are the same, and duration, corrections, model and collapsed repetition
// are left unset. The test on NULL columns relies on these gaps, so a default filled in here would
// break it.
TranscriptionPtr makeTake(const QString& text)
{
    return std::make_shared<Transcription>(text, text, std::nullopt, QList<core::LexiconCorrection>{}, std::nullopt,
                                           std::nullopt);
}

// The base class is built first, so the provider exists by the time the repository takes its
// reference, and the repository is destroyed before the provider it refers to.
struct RepositoryFixture : ProviderFixture {
    ReportRepository repository{*provider};

    QList<ReportPtr> load() { return await(repository.loadAll()); }
    qint64 count(const QString& sql, const QVariantList& args = {})
    {
        // The statement and its arguments are captured by value, so the work handed to the
        // provider does not depend on the references this helper was given.
        return await(provider->withDatabase([sql, args](Connection& c) { return scalar(c, sql, args); }));
    }
    // Gives the first column of the first row. A query that finds no row yields an invalid
    // QVariant, and isNull() is true for that too, so a NULL check here only says something once
    // the row is known to exist.
    QVariant cell(const QString& sql, const QVariantList& args = {})
    {
        return await(
            provider->withDatabase([sql, args](Connection& c) { return c.query(sql, args).rows.value(0).value(0); }));
    }
    // Without the audio argument the optional is empty, which means "no bytes given" and not
    // "empty audio". The report needs no save of its own beforehand: saveTranscription writes its
    // row as well, as the tests that start with addTake show.
    void addTake(const ReportPtr& report, const QString& text, std::optional<QByteArray> audio = {})
    {
        auto take = makeTake(text);
        report->addTranscription(take);
        await(repository.saveTranscription(audio, report, take));
    }
};

} // namespace

// Needs no database, as the statement is built from the table name and the mapped row alone. A
// conflict on id updates the row in place; INSERT OR REPLACE would delete the old row first and
// insert a new one.
TEST(ReportRepository, UpsertStatementText)
{
    const auto [sql, args] = upsertStatement(QStringLiteral("reports"), ReportRowMapper::toRow(*makeReport("t", 0)));
    EXPECT_EQ(sql,
              QStringLiteral(
                  "INSERT INTO reports (id, title, raw_content, content, llm_content, errors_and_suggestions, "
                  "created_at, updated_at, read_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE "
                  "SET title = excluded.title, raw_content = excluded.raw_content, content = excluded.content, "
                  "llm_content = excluded.llm_content, errors_and_suggestions = excluded.errors_and_suggestions, "
                  "created_at = excluded.created_at, updated_at = excluded.updated_at, read_at = excluded.read_at"));
    // One argument for each of the nine placeholders. The update half reads its values from
    // "excluded", so nothing is bound a second time.
    EXPECT_EQ(args.size(), 9);
}

TEST(ReportRepository, RoundTripsEveryStoredField)
{
    RepositoryFixture f;
    // An accented title and a time 1.234 seconds before 1970 show that text encoding and the sign
    // of the milliseconds both survive.
    auto report = makeReport(QStringLiteral("Échographie"), -1234);
    report->llmContent = QStringLiteral("Mis en page");
    // The keys are given as b, a on purpose: the stored JSON is compared as text further down and
    // has a before b, so the order of insertion must not show in the column.
    report->errorsAndSuggestions = {{QStringLiteral("b"), QStringLiteral("deux")},
                                    {QStringLiteral("a"), QStringLiteral("un")}};
    // Both durations carry a part below one millisecond, so that the loss of precision in the
    // millisecond columns becomes visible.
    auto take = std::make_shared<Transcription>(
        QStringLiteral(" brut "), QStringLiteral("traité"), std::chrono::microseconds(1'234'567),
        QList<core::LexiconCorrection>{{"tibia", "tibial", 0.5}}, QStringLiteral("whisper-small"),
        std::chrono::microseconds(2'500), std::nullopt, QDateTime::fromMSecsSinceEpoch(42), true,
        core::TakeAudioState::stored);
    report->addTranscription(take);
    await(f.repository.saveTranscription(QByteArray("RIFF-audio"), report, take));

    const auto loaded = f.load();
    ASSERT_EQ(loaded.size(), 1);
    const Report& r = *loaded.first();
    EXPECT_EQ(r.id, report->id);
    EXPECT_EQ(r.title, report->title);
    EXPECT_EQ(r.rawContent, report->rawContent);
    EXPECT_EQ(r.content, report->content);
    EXPECT_EQ(r.llmContent, report->llmContent);
    EXPECT_EQ(r.errorsAndSuggestions, report->errorsAndSuggestions);
    EXPECT_EQ(r.createdAt.toMSecsSinceEpoch(), -1234);
    EXPECT_EQ(r.updatedAt, report->updatedAt);
    ASSERT_EQ(r.transcriptions.size(), 1);
    const Transcription& t = *r.transcriptions.first();
    EXPECT_EQ(t.id, take->id);
    EXPECT_EQ(t.rawContent, take->rawContent);
    EXPECT_EQ(t.content, take->content);
    // The fraction is cut off, not rounded: 1,234,567 µs is stored as 1234 ms and comes back as
    // 1,234,000 µs, where rounding would have given 1,235,000. In the same way 2,500 µs comes back
    // as 2,000.
    EXPECT_EQ(t.duration, std::chrono::microseconds(1'234'000)); // whole milliseconds
    EXPECT_EQ(t.repetitionCollapsed, std::chrono::microseconds(2'000));
    EXPECT_EQ(t.createdAt.toMSecsSinceEpoch(), 42);
    EXPECT_TRUE(t.isEdited);
    EXPECT_EQ(t.audioState, core::TakeAudioState::stored);
    EXPECT_EQ(t.modelId, QStringLiteral("whisper-small"));
    EXPECT_EQ(t.lexiconCorrections, take->lexiconCorrections);
    EXPECT_EQ(f.cell(QStringLiteral("SELECT errors_and_suggestions FROM reports")).toString(),
              QStringLiteral(R"({"a":"un","b":"deux"})"));
    EXPECT_EQ(await(f.repository.readRecordingAudio(take->id)), QByteArray("RIFF-audio"));
    // The size counts the bytes handed in: "RIFF-audio" has ten of them.
    EXPECT_EQ(f.count(QStringLiteral("SELECT byte_size FROM recordings")), 10);
}

// An empty map or list and an unset optional leave NULL in the column, not "{}", "[]", an empty
// string or 0. The values are read by SQL because a load turns NULL and empty JSON into the same
// empty container.
TEST(ReportRepository, EmptyMapsAndListsAreStoredAsNull)
{
    RepositoryFixture f;
    auto report = makeReport(QStringLiteral("t"), 1);
    f.addTake(report, QStringLiteral("x"));
    EXPECT_TRUE(f.cell(QStringLiteral("SELECT errors_and_suggestions FROM reports")).isNull());
    EXPECT_TRUE(f.cell(QStringLiteral("SELECT lexicon_corrections FROM transcriptions")).isNull());
    EXPECT_TRUE(f.cell(QStringLiteral("SELECT model_id FROM transcriptions")).isNull());
    EXPECT_TRUE(f.cell(QStringLiteral("SELECT duration_ms FROM transcriptions")).isNull());
}

// Damaged or foreign values in the JSON columns must cost only that value, not the report: each
// case expects the load to succeed with an empty map and an empty list. A blob in the title column
// is where this tolerance ends.
TEST(ReportRepository, ReadsOddStoredValuesLeniently)
{
    struct Case {
        const char* why;
        QVariant errors;
        QVariant corrections;
    };
    // The two columns want different JSON kinds, so the "wrong kind" case crosses them: an array
    // where the map of errors expects an object, and an object where the corrections expect an
    // array.
    const Case cases[] = {
        {"NULL", QVariant(), QVariant()},
        {"empty text", QStringLiteral(""), QStringLiteral("")},
        {"not JSON", QStringLiteral("not json"), QStringLiteral("not json")},
        {"wrong JSON kind", QStringLiteral("[1]"), QStringLiteral("{\"a\":1}")},
        {"not text", qint64(5), qint64(5)},
    };
    RepositoryFixture f;
    auto report = makeReport(QStringLiteral("t"), 1);
    f.addTake(report, QStringLiteral("x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QVariant errors = c.errors, corrections = c.corrections;
        // The updates have no WHERE clause because the fixture holds one report with one take, and
        // each pass overwrites what the pass before left. The upper-case 'STORED' is no known
        // state, as names are matched with their case, so it has to load as unknown.
        await(f.provider->withDatabase([errors, corrections](Connection& conn) {
            conn.execute(QStringLiteral("UPDATE reports SET errors_and_suggestions = ?, title = NULL"), {errors});
            conn.execute(QStringLiteral("UPDATE transcriptions SET lexicon_corrections = ?, audio_state = 'STORED'"),
                         {corrections});
        }));
        const auto loaded = f.load();
        ASSERT_EQ(loaded.size(), 1);
        EXPECT_TRUE(loaded.first()->errorsAndSuggestions.isEmpty());
        EXPECT_EQ(loaded.first()->title, QString());
        EXPECT_TRUE(loaded.first()->transcriptions.first()->lexiconCorrections.isEmpty());
        EXPECT_EQ(loaded.first()->transcriptions.first()->audioState, core::TakeAudioState::unknown);
    }
    // A non-text value in a text column fails the whole load.
    await(f.provider->withDatabase(
        [](Connection& conn) { conn.execute(QStringLiteral("UPDATE reports SET title = x'00'")); }));
    // This check stays last: the blob remains in the row, so a load added after it would throw as
    // well.
    EXPECT_ANY_THROW(f.load());
}

// The older report is written first and the newer one last, so a load that returned rows in their
// order of insertion would fail here. The newer report has no takes, which shows that a report
// without takes is still returned.
TEST(ReportRepository, LoadsNewestFirstWithTakesInPositionOrder)
{
    RepositoryFixture f;
    EXPECT_TRUE(f.load().isEmpty());
    auto older = makeReport(QStringLiteral("older"), 1000);
    auto newer = makeReport(QStringLiteral("newer"), 2000);
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) f.addTake(older, text);
    await(f.repository.saveReport(newer));
    const auto loaded = f.load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(0)->title, QStringLiteral("newer"));
    EXPECT_TRUE(loaded.at(0)->transcriptions.isEmpty());
    QStringList texts;
    for (const auto& take : loaded.at(1)->transcriptions) texts.append(take->content);
    EXPECT_EQ(texts, (QStringList{"a", "b", "c"}));
}

TEST(ReportRepository, GroupsTakesStoredOutOfOrderByReportAndPosition)
{
    RepositoryFixture f;
    auto first = makeReport(QStringLiteral("first"), 1000);
    auto second = makeReport(QStringLiteral("second"), 2000);
    await(f.repository.saveReport(first));
    await(f.repository.saveReport(second));
    // Stored interleaved and against their positions, as edits over time leave them; takes at
    // the same position keep their stored order.
    const std::vector<std::tuple<ReportPtr, qint64, QString>> rows = {
        {first, 2, "a2"}, {second, 1, "b1"}, {first, 0, "a0"}, {second, 0, "b0"}, {first, 1, "a1"}, {second, 0, "b0+"}};
    for (const auto& [report, position, text] : rows) {
        // The mapper covers the take's own columns only. The report it belongs to and its place
        // there are not part of a Transcription, so they are appended before the statement is
        // built.
        Row row = TranscriptionRowMapper::toRow(*makeTake(text));
        row.emplace_back(QStringLiteral("report_id"), report->id);
        row.emplace_back(QStringLiteral("position"), position);
        const auto statement = upsertStatement(QStringLiteral("transcriptions"), row);
        await(f.provider->withDatabase([statement](Connection& c) { c.execute(statement.first, statement.second); }));
    }
    const auto texts = [](const QList<TranscriptionPtr>& takes) {
        QStringList out;
        for (const auto& take : takes) out.append(take->content);
        return out;
    };
    const auto loaded = f.load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(texts(loaded.at(0)->transcriptions), (QStringList{"b0", "b0+", "b1"}));
    EXPECT_EQ(texts(loaded.at(1)->transcriptions), (QStringList{"a0", "a1", "a2"}));
    // The second way to read takes must agree with loadAll on grouping and order; here the report
    // id is the key, so the order of the reports plays no part.
    const auto grouped = await(f.repository.loadTakesByReport());
    EXPECT_EQ(texts(grouped.value(first->id)), (QStringList{"a0", "a1", "a2"}));
    EXPECT_EQ(texts(grouped.value(second->id)), (QStringList{"b0", "b0+", "b1"}));
}

// Neither the report nor the take has been saved before, so the text save has to insert both rows.
// Otherwise an edit made before the first full save of a take would be lost.
TEST(ReportRepository, TextEditOfATakeWithoutRowInsertsIt)
{
    RepositoryFixture f;
    auto report = makeReport(QStringLiteral("t"), 1);
    auto take = makeTake(QStringLiteral("first"));
    report->addTranscription(take);
    take->content = QStringLiteral("edited");
    take->isEdited = true;
    await(f.repository.saveTranscriptionText(report, take));
    const auto loaded = f.load();
    ASSERT_EQ(loaded.first()->transcriptions.size(), 1);
    EXPECT_EQ(loaded.first()->transcriptions.first()->content, QStringLiteral("edited"));
    // And an existing row is updated in place.
    take->content = QStringLiteral("again");
    await(f.repository.saveTranscriptionText(report, take));
    // One row after two saves: the second save matched the first by id and did not add another.
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM transcriptions")), 1);
    EXPECT_EQ(f.load().first()->transcriptions.first()->content, QStringLiteral("again"));
}

TEST(ReportRepository, DeletingTheMiddleTakeLeavesPositionsWithoutGaps)
{
    RepositoryFixture f;
    auto report = makeReport(QStringLiteral("t"), 1);
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        f.addTake(report, text, QByteArray("audio-") + text.toUtf8());
    const auto middle = report->transcriptions.at(1);
    // The take leaves the in-memory list first, so the report handed to deleteTranscription
    // already shows the remaining takes in their final order.
    report->removeTranscription(middle);
    await(f.repository.deleteTranscription(report, middle->id));
    // The inner query sorts, as group_concat joins rows in the order in which they reach it.
    EXPECT_EQ(f.cell(QStringLiteral("SELECT group_concat(position, ',') FROM "
                                    "(SELECT position FROM transcriptions ORDER BY position)"))
                  .toString(),
              QStringLiteral("0,1"));
    // Joins each text with its position, so that the numbers are tied to the right takes: a, b, c
    // at 0, 1, 2 become a at 0 and c at 1. The check above would also pass with the two swapped.
    EXPECT_EQ(f.cell(QStringLiteral("SELECT group_concat(content || position, ',') FROM "
                                    "(SELECT * FROM transcriptions ORDER BY position)"))
                  .toString(),
              QStringLiteral("a0,c1"));
    // Its audio went with it.
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM recordings WHERE transcription_id = ?"), {middle->id}), 0);
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM recordings")), 2);
}

TEST(ReportRepository, NoTakeOrAudioRowSurvivesDeletion)
{
    RepositoryFixture f;
    auto kept = makeReport(QStringLiteral("kept"), 1);
    auto gone = makeReport(QStringLiteral("gone"), 2);
    f.addTake(kept, QStringLiteral("k"), QByteArray("kept-audio"));
    f.addTake(gone, QStringLiteral("g1"), QByteArray("gone-audio-1"));
    f.addTake(gone, QStringLiteral("g2"), QByteArray("gone-audio-2"));

    // Three takes with audio exist at this point. Deleting one report must take its two along and
    // leave exactly one take and one recording, those of the other report.
    await(f.repository.deleteReport(gone->id));
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM transcriptions WHERE report_id = ?"), {gone->id}), 0);
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM recordings")), 1);
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM transcriptions")), 1);

    await(f.repository.deleteAllReports());
    for (const char* table : {"reports", "transcriptions", "recordings"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table)), 0);
    }
    // The provider closes first, so the file is read with no connection of its own still writing
    // to it.
    await(f.provider->close());
    const QByteArray bytes = fileBytes(f.provider->databasePath());
    EXPECT_FALSE(bytes.contains("gone-audio"));
    EXPECT_FALSE(bytes.contains("kept-audio"));
}

// Saving a take without bytes must not be read as "remove the audio". Here only the state of the
// take changes, to oversize, and the recording stored earlier stays readable.
TEST(ReportRepository, TakeWithoutAudioBytesKeepsTheEarlierRecording)
{
    RepositoryFixture f;
    auto report = makeReport(QStringLiteral("t"), 1);
    f.addTake(report, QStringLiteral("x"), QByteArray("first-audio"));
    auto take = report->transcriptions.first();
    take->audioState = core::TakeAudioState::oversize;
    await(f.repository.saveTranscription(std::nullopt, report, take));
    EXPECT_EQ(await(f.repository.readRecordingAudio(take->id)), QByteArray("first-audio"));
    // An unknown id gives an empty optional and does not throw, so callers can tell "no recording"
    // from a failed read.
    EXPECT_FALSE(await(f.repository.readRecordingAudio(QStringLiteral("nope"))).has_value());
    // New bytes replace the recording: one row per take.
    await(f.repository.saveTranscription(QByteArray("second-audio"), report, take));
    EXPECT_EQ(await(f.repository.readRecordingAudio(take->id)), QByteArray("second-audio"));
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM recordings")), 1);
}

TEST(ReportRepository, BatchWritesEveryReportInOneTransaction)
{
    RepositoryFixture f;
    QList<ReportPtr> reports;
    for (int i = 0; i < 5; ++i) reports.append(makeReport(QStringLiteral("r%1").arg(i), i));
    await(f.repository.saveReportsBatch(reports));
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM reports")), 5);
    // A failing entry rolls the whole batch back.
    for (auto& r : reports) r->title = QStringLiteral("changed");
    // The refused entry comes last, so a batch that writes entry by entry has four changed rows to
    // undo when it fails.
    reports.last()->title = QStringLiteral("boom");
    // A temporary trigger lives in the connection that created it, so it acts on the repository
    // only because both share the provider's connection. RAISE(ABORT) undoes just the failing
    // statement; undoing the earlier rows is up to the batch's own transaction.
    await(f.provider->withDatabase([](Connection& c) {
        c.executeScript(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON reports "
                                       "WHEN NEW.title = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }));
    EXPECT_ANY_THROW(await(f.repository.saveReportsBatch(reports)));
    EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM reports WHERE title = 'changed'")), 0);
    await(f.repository.saveReportsBatch({})); // nothing to do
}

// What is written reaches the file encrypted: no marker, no SQLite header, no schema text, and
// it all comes back through the stored key.
TEST(ReportRepository, FileHoldsNoPlaintext)
{
    // A case writes, the file is closed and searched as raw bytes, and readBack then opens it
    // again through the same provider. Without readBack a write that stored nothing would pass the
    // search as well.
    struct Case {
        const char* why;
        std::function<void(RepositoryFixture&)> write;
        std::function<void(RepositoryFixture&)> readBack;
    };
    const Case cases[] = {
        {"a row written through the connection",
         [](RepositoryFixture& f) {
             await(f.provider->withDatabase([](Connection& c) {
                 c.execute(QStringLiteral("INSERT INTO reports (id, title, created_at) VALUES ('r1', ?, 1)"),
                           {QStringLiteral("Compte-rendu confidentiel de Mme Secretmarker")});
             }));
         },
         [](RepositoryFixture& f) { EXPECT_EQ(f.count(QStringLiteral("SELECT count(*) FROM reports")), 1); }},
        {"a report, its take and its audio",
         [](RepositoryFixture& f) {
             auto report = makeReport(QStringLiteral("Titre secretmarker"), 1);
             report->llmContent = QStringLiteral("Conclusion secretmarker");
             f.addTake(report, QStringLiteral("Prise secretmarker"), QByteArray("RIFFaudiosecretmarker"));
         },
         [](RepositoryFixture& f) {
             const auto loaded = f.load();
             ASSERT_EQ(loaded.size(), 1);
             EXPECT_EQ(loaded.first()->transcriptions.first()->content, QStringLiteral("Prise secretmarker"));
             EXPECT_EQ(await(f.repository.readRecordingAudio(loaded.first()->transcriptions.first()->id)),
                       QByteArray("RIFFaudiosecretmarker"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RepositoryFixture f;
        c.write(f);
        await(f.provider->close());
        const QByteArray bytes = fileBytes(f.provider->databasePath());
        // An empty or missing file would contain none of the markers and pass the checks below, so
        // it is ruled out first.
        ASSERT_GT(bytes.size(), 0);
        // Lower case is needed because the first case writes "Secretmarker" with a capital letter
        // and the second one writes it without.
        EXPECT_FALSE(bytes.toLower().contains("secretmarker"));
        EXPECT_FALSE(bytes.contains("RIFF"));
        // An unencrypted SQLite file begins with this text, and its schema is kept as readable
        // CREATE statements. Their absence shows that the pages holding the structure are
        // encrypted too, not just the values.
        EXPECT_FALSE(bytes.contains("SQLite format 3"));
        EXPECT_FALSE(bytes.contains("CREATE TABLE"));
        c.readBack(f);
    }
}
