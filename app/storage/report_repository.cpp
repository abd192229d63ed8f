/*
 * Stores reports, their takes and the takes' audio through SQL, and loads them back. A save first
 * turns the shared objects into statements and arguments, then hands the provider a lambda that
 * holds only those copies, so the worker never reads an object the caller may be changing. Where a
 * save touches several rows, they share one transaction, with the report row written before its
 * takes. Loading runs the other way: the worker reads the report rows, reads all takes in one
 * pass, groups them by report and puts each group in position order, and loadAllFrom joins the two
 * by report id.
 */
#include "app/storage/report_repository.h"

#include "app/core/error.h"
#include "app/core/row_id.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace parlavox::storage {

using core::ReportPtr;
using core::TranscriptionPtr;

namespace {

const QString kReports = QStringLiteral("reports");
const QString kTranscriptions = QStringLiteral("transcriptions");

// Drops the count of changed rows; a caller that needs it, as the update-then-upsert saves do,
// calls execute itself.
void run(Connection& connection, const std::pair<QString, QVariantList>& statement)
{
    connection.execute(statement.first, statement.second);
}

// "UPDATE transcriptions SET ... WHERE id = ?": a NULL value is written in the text.
std::pair<QString, QVariantList> textUpdate(const Row& row, const QString& id)
{
    // What an edit of a take can change. duration_ms, created_at, report_id and position are left
    // out, so a text save neither moves a take nor alters when it was made.
    static const QStringList kColumns = {
        QStringLiteral("raw_content"),        QStringLiteral("content"),  QStringLiteral("is_edited"),
        QStringLiteral("audio_state"),        QStringLiteral("model_id"), QStringLiteral("repetition_collapsed_ms"),
        QStringLiteral("lexicon_corrections")};
    QStringList sets;
    QVariantList args;
    for (const QString& column : kColumns) {
        // A column the row lacks leaves this null and is written as NULL too, so the row must come
        // from takeRow with all its columns.
        QVariant value;
        for (const auto& [name, v] : row) {
            if (name == column) value = v;
        }
        if (value.isNull()) {
            sets.append(column + QStringLiteral(" = NULL"));
        } else {
            sets.append(column + QStringLiteral(" = ?"));
            args.append(value);
        }
    }
    // The id is bound last because its mark stands last, after one argument for each column that
    // is not NULL. With only model_id null there are six column arguments and then the id.
    args.append(id);
    return {QStringLiteral("UPDATE transcriptions SET ") + sets.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE id = ?"),
            args};
}

} // namespace

// The position is the take's index in the report's list, found by object identity and not by id.
// The second of three takes gets 1; a take that is not in the list gets 3, the place after the
// last.
Row ReportRepository::takeRow(const core::Report& report, const core::Transcription& take)
{
    Row row = TranscriptionRowMapper::toRow(take);
    qsizetype position = report.transcriptions.size();
    for (qsizetype i = 0; i < report.transcriptions.size(); ++i) {
        if (report.transcriptions.at(i).get() == &take) {
            position = i;
            break;
        }
    }
    // The take's own row has neither column, since both depend on the report that holds it.
    row.emplace_back(QStringLiteral("report_id"), report.id);
    row.emplace_back(QStringLiteral("position"), qint64(position));
    return row;
}

QCoro::Task<> ReportRepository::saveReport(ReportPtr report)
{
    // Built before the work is handed over, so the worker gets a finished statement and not the
    // report.
    const auto statement = upsertStatement(kReports, ReportRowMapper::toRow(*report));
    auto work = provider_.withDatabase([statement](Connection& c) { run(c, statement); });
    co_await std::move(work);
}

// Tries a plain update of the edited columns first and falls back to the full upsert when no row
// was changed. The usual edit thus leaves the take's position and times alone, while a take not
// stored yet still gets a complete row.
QCoro::Task<> ReportRepository::saveTranscriptionText(ReportPtr report, TranscriptionPtr take)
{
    const auto reportUpsert = upsertStatement(kReports, ReportRowMapper::toRow(*report));
    const Row row = takeRow(*report, *take);
    const auto update = textUpdate(row, take->id);
    const auto takeUpsert = upsertStatement(kTranscriptions, row);
    auto work = provider_.withDatabase([reportUpsert, update, takeUpsert](Connection& c) {
        c.transaction([&] {
            // Comes first so that a take inserted below finds the report its report_id refers to.
            run(c, reportUpsert);
            if (c.execute(update.first, update.second) == 0) run(c, takeUpsert);
        });
    });
    co_await std::move(work);
}

// Writes every column of the take, unlike saveTranscriptionText, and replaces its recording when
// there is audio. All of it is one transaction, so a failure leaves neither a take without its new
// audio nor audio without its take.
QCoro::Task<> ReportRepository::saveTranscription(std::optional<QByteArray> audio, ReportPtr report,
                                                  TranscriptionPtr take)
{
    const auto reportUpsert = upsertStatement(kReports, ReportRowMapper::toRow(*report));
    const auto takeUpsert = upsertStatement(kTranscriptions, takeRow(*report, *take));
    const QString takeId = take->id;
    QVariantList recording;
    // Missing and empty audio both leave the list empty, which later means that the stored
    // recording is not touched.
    if (audio && !audio->isEmpty()) {
        // The values follow the column order of the INSERT below. Format and sample rate are fixed
        // here and not read from the bytes, so the caller must pass audio that matches them.
        recording = {core::newRowId(),
                     takeId,
                     *audio,
                     QStringLiteral("wav"),
                     qint64(16000),
                     qint64(audio->size()),
                     QDateTime::currentMSecsSinceEpoch()};
    }
    auto work = provider_.withDatabase([reportUpsert, takeUpsert, takeId, recording](Connection& c) {
        c.transaction([&] {
            run(c, reportUpsert);
            run(c, takeUpsert);
            if (!recording.isEmpty()) {
                // Each recording gets a new id, so the insert's OR REPLACE would not find the old
                // one by id; deleting by take keeps a single recording per take.
                c.execute(QStringLiteral("DELETE FROM recordings WHERE transcription_id = ?"), {takeId});
                c.execute(QStringLiteral("INSERT OR REPLACE INTO recordings (id, transcription_id, "
                                         "audio, format, sample_rate, byte_size, created_at) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          recording);
            }
        });
    });
    co_await std::move(work);
}

// Deletes the take and closes the gap it leaves. With A, B, C at 0, 1, 2 and B deleted, the
// remaining ids are A and C, and C moves from 2 to 1. Were the take still in the report's list,
// its own update would match no row and the gap would stay.
QCoro::Task<> ReportRepository::deleteTranscription(ReportPtr report, QString takeId)
{
    const auto reportUpsert = upsertStatement(kReports, ReportRowMapper::toRow(*report));
    // The ids are copied here because the report's list may change while the worker runs.
    QStringList remaining;
    for (const auto& take : report->transcriptions) remaining.append(take->id);
    auto work = provider_.withDatabase([reportUpsert, remaining, takeId](Connection& c) {
        c.transaction([&] {
            c.execute(QStringLiteral("DELETE FROM transcriptions WHERE id = ?"), {takeId});
            run(c, reportUpsert);
            for (qsizetype i = 0; i < remaining.size(); ++i) {
                c.execute(QStringLiteral("UPDATE transcriptions SET position = ? WHERE id = ?"),
                          {qint64(i), remaining.at(i)});
            }
        });
    });
    co_await std::move(work);
}

QCoro::Task<> ReportRepository::deleteReport(QString reportId)
{
    // Takes and their recordings go with it (ON DELETE CASCADE, foreign keys on).
    auto work = provider_.withDatabase(
        [reportId](Connection& c) { c.execute(QStringLiteral("DELETE FROM reports WHERE id = ?"), {reportId}); });
    co_await std::move(work);
}

QCoro::Task<> ReportRepository::deleteAllReports()
{
    // Also the erase's fallback, when the provider is retired and the file could not go.
    auto work = provider_.withRemainingDatabase([](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM reports"));
        // Rebuilds the file so that the pages freed by the delete do not keep the old content.
        // SQLite refuses VACUUM inside a transaction, so these two statements must not be wrapped
        // in one.
        c.execute(QStringLiteral("VACUUM"));
    });
    co_await std::move(work);
}

// Gives nothing both when the take has no recording row and when the stored value is not a blob.
QCoro::Task<std::optional<QByteArray>> ReportRepository::readRecordingAudio(QString takeId)
{
    auto work = provider_.withDatabase([takeId](Connection& c) -> std::optional<QByteArray> {
        const QueryResult result = c.query(
            QStringLiteral("SELECT audio FROM recordings WHERE transcription_id = ? LIMIT 1"), {takeId});
        if (result.rows.isEmpty()) return std::nullopt;
        const QVariant audio = result.rows.first().value(0);
        if (audio.typeId() != QMetaType::QByteArray) return std::nullopt;
        return audio.toByteArray();
    });
    co_return co_await std::move(work);
}

// Newest first, with the takes not yet attached; loadAllFrom does that.
QList<ReportPtr> ReportRepository::reportRowsFrom(Connection& c)
{
    QList<ReportPtr> reports;
    std::optional<ReportColumns> columns;
    // Shared by all rows of this load, so that offsets looked up for one row's times serve the
    // next. It stays local because its LocalTimes is not thread-safe.
    LoadedValues values;
    c.forEachRow(QStringLiteral("SELECT * FROM reports ORDER BY created_at DESC"), {}, [&](const RowReader& row) {
        // Column positions can only be asked of a row, so the first one sets them for the whole
        // result; an empty table never needs them.
        if (!columns) columns.emplace(row);
        reports.append(ReportRowMapper::fromRow(row, *columns, values));
    });
    return reports;
}

namespace {

// A take as read, with its report's group (reports numbered as their first take comes) and its
// position.
struct StoredTake {
    qsizetype group;
    qint64 position;
    TranscriptionPtr take;
};

// Each group's takes in position order; takes at the same position keep their stored order.
// Each list is made once at its final size rather than grown take by take.
QHash<QString, QList<TranscriptionPtr>> groupInPositionOrder(std::vector<StoredTake>& stored,
                                                             const QList<QString>& reportIds)
{
    // Where each group's run starts in `order`: the takes of a group follow in stored order.
    std::vector<qsizetype> starts(size_t(reportIds.size()) + 1, 0);
    // Counts each group one slot to the right, so that the running sum turns counts into starts.
    // Takes of groups 0, 1, 0 give 0, 2, 1 and then 0, 2, 3: group 0 fills places 0 and 1, group 1
    // fills place 2.
    for (const StoredTake& take : stored) ++starts[size_t(take.group) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<StoredTake*> order(stored.size());
    // A moving write place for each group; `starts` itself must stay unchanged, as it marks the
    // runs again below.
    std::vector<qsizetype> next(starts.begin(), starts.end() - 1);
    // Points into `stored`, which must not grow or be reordered from here on.
    for (StoredTake& take : stored) order[size_t(next[size_t(take.group)]++)] = &take;

    QHash<QString, QList<TranscriptionPtr>> takes;
    takes.reserve(reportIds.size());
    const auto byPosition = [](const StoredTake* a, const StoredTake* b) { return a->position < b->position; };
    for (qsizetype group = 0; group < reportIds.size(); ++group) {
        const auto first = order.begin() + starts[size_t(group)];
        const auto last = order.begin() + starts[size_t(group) + 1];
        // Runs mostly arrive in order already, and the check spares them the sort. The sort must
        // be stable to keep the stored order of equal positions.
        if (!std::is_sorted(first, last, byPosition)) std::stable_sort(first, last, byPosition);
        QList<TranscriptionPtr> list;
        list.reserve(last - first);
        // Moves the pointer out, so the entries of `stored` are used up once this returns.
        for (auto it = first; it != last; ++it) list.append(std::move((*it)->take));
        takes.insert(reportIds.at(group), std::move(list));
    }
    return takes;
}

} // namespace

QHash<QString, QList<TranscriptionPtr>> ReportRepository::takesByReportFrom(Connection& c)
{
    // One pass over the table in its stored order, then each report's takes put in position
    // order: reading through the (report_id, position) index looked every row up in the table
    // again, which with thousands of takes reread and decrypted the same pages over and over.
    std::vector<StoredTake> stored;
    QList<QString> reportIds;         // by group
    QHash<QString, qsizetype> groups; // report id -> group
    // No group yet. Comparing ids alone would not do for the first row: an empty report id would
    // equal the empty `groupId` and leave the group at -1.
    qsizetype group = -1;
    QByteArray groupId; // the current group's report id, as stored
    std::optional<TranscriptionColumns> columns;
    LoadedValues values;
    c.forEachRow(QStringLiteral("SELECT * FROM transcriptions ORDER BY rowid"), {}, [&](const RowReader& row) {
        if (!columns) columns.emplace(row);
        // A take whose report id is not text cannot be grouped, so the whole load fails instead of
        // dropping it.
        if (row.type(columns->reportId) != RowReader::Type::Text) {
            throw core::Error("Unexpected non-text value in column report_id");
        }
        // A report's takes are mostly stored together: one lookup per run, not per take.
        const QByteArrayView reportId = row.utf8(columns->reportId);
        // Rows of reports A, A, B, A take three lookups, at each change of id, and get the groups
        // 0, 0, 1, 0.
        if (group < 0 || reportId != groupId) {
            groupId = reportId.toByteArray();
            const QString id = QString::fromUtf8(groupId);
            auto found = groups.constFind(id);
            if (found == groups.cend()) {
                // The number is the list's size before the append, so a group is also the index of
                // its id in `reportIds`.
                found = groups.insert(id, reportIds.size());
                reportIds.append(id);
            }
            group = *found;
        }
        // A value that is not an integer is converted, and one that cannot be, such as NULL,
        // counts as 0.
        const qint64 position = row.type(columns->position) == RowReader::Type::Integer
            ? row.integer(columns->position)
            : row.value(columns->position).toLongLong();
        stored.push_back({group, position, TranscriptionRowMapper::fromRow(row, *columns, values)});
    });
    return groupInPositionOrder(stored, reportIds);
}

QList<ReportPtr> ReportRepository::loadAllFrom(Connection& c)
{
    QList<ReportPtr> reports = reportRowsFrom(c);
    // Without reports every take would be left out, so the second table is not read.
    if (reports.isEmpty()) return reports;
    const QHash<QString, QList<TranscriptionPtr>> takes = takesByReportFrom(c);
    // Takes of reports that no longer exist are left out.
    for (const ReportPtr& report : std::as_const(reports)) report->transcriptions = takes.value(report->id);
    return reports;
}

QCoro::Task<QList<ReportPtr>> ReportRepository::loadAll()
{
    auto work = provider_.withDatabase([](Connection& c) { return loadAllFrom(c); });
    co_return co_await std::move(work);
}

QCoro::Task<QList<ReportPtr>> ReportRepository::loadReportRows()
{
    auto work = provider_.withDatabase([](Connection& c) { return reportRowsFrom(c); });
    co_return co_await std::move(work);
}

// Unlike loadAll, this keeps takes whose report does not exist; the caller matches them by id.
QCoro::Task<QHash<QString, QList<TranscriptionPtr>>> ReportRepository::loadTakesByReport()
{
    auto work = provider_.withDatabase([](Connection& c) { return takesByReportFrom(c); });
    co_return co_await std::move(work);
}

// With two edited takes of report R and the reports R and S, this writes R and S once each, then
// both takes. Each take is updated or, failing that, upserted, as in saveTranscriptionText.
QCoro::Task<> ReportRepository::saveEdits(QList<PendingTakeWrite> takes, QList<ReportPtr> reports)
{
    if (takes.isEmpty() && reports.isEmpty()) co_return;
    struct TakeStatements {
        std::pair<QString, QVariantList> update;
        Row row; // its upsert is built on the worker, only for a take without a row yet
    };
    // Rows are taken here, on the calling thread; each report row once, in first-seen order.
    std::vector<std::pair<QString, QVariantList>> reportUpserts;
    QSet<QString> seen;
    // Goes by id, not by object: if two objects share an id, the first one seen supplies the row.
    auto addReport = [&](const ReportPtr& report) {
        if (seen.contains(report->id)) return;
        seen.insert(report->id);
        reportUpserts.push_back(upsertStatement(kReports, ReportRowMapper::toRow(*report)));
    };
    std::vector<TakeStatements> takeStatements;
    takeStatements.reserve(size_t(takes.size()));
    for (const PendingTakeWrite& w : std::as_const(takes)) {
        addReport(w.report);
        const Row row = takeRow(*w.report, *w.take);
        takeStatements.push_back({textUpdate(row, w.take->id), row});
    }
    for (const ReportPtr& report : std::as_const(reports)) addReport(report);
    auto work = provider_.withDatabase(
        [reportUpserts = std::move(reportUpserts), takeStatements = std::move(takeStatements)](Connection& c) {
            c.transaction([&] {
                // All report rows go before any take, so that even the take of a new report finds
                // its parent.
                for (const auto& statement : reportUpserts) run(c, statement);
                for (const auto& take : takeStatements) {
                    if (c.execute(take.update.first, take.update.second) == 0)
                        run(c, upsertStatement(kTranscriptions, take.row));
                }
            });
        });
    co_await std::move(work);
}

// Writes only report rows, not the takes in them. A report listed twice is written twice, and the
// later row stays.
QCoro::Task<> ReportRepository::saveReportsBatch(QList<ReportPtr> reports)
{
    if (reports.isEmpty()) co_return;
    std::vector<std::pair<QString, QVariantList>> statements;
    statements.reserve(size_t(reports.size()));
    for (const auto& report : reports) statements.push_back(upsertStatement(kReports, ReportRowMapper::toRow(*report)));
    auto work = provider_.withDatabase([statements](Connection& c) {
        c.transaction([&] {
            for (const auto& statement : statements) run(c, statement);
        });
    });
    co_await std::move(work);
}

} // namespace parlavox::storage
