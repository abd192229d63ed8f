/*
 * Converts reports and takes to database rows and back, and builds the upsert that stores a row.
 * For loading, the column positions are found once per query result and then used for its rows,
 * together with a LoadedValues that carries the time and text helpers from row to row. Text
 * columns of a wrong type stop the load with an error, while flags, spans and JSON columns fall
 * back to a default. A new column has to be added to toRow, to the column positions and to fromRow
 * alike, or it is lost on the way.
 */
#include "app/storage/report_row_mapper.h"

#include "app/core/error.h"
#include "app/core/ordered_json.h"
#include "app/storage/stored_json.h"

#include <chrono>
#include <initializer_list>
#include <stdexcept>

namespace parlavox::storage {

using core::Report;
using core::Transcription;

namespace {

// Furthest distance from the epoch, in milliseconds to either side, that storedTime accepts; the
// bound itself still passes.
constexpr qint64 kMaxStoredTime = 8'640'000'000'000'000LL;

// Names the value's type and the column but not the value, so stored content stays out of the
// message. Being noreturn, it can end a switch branch that would otherwise have to return
// something.
[[noreturn]] void typeError(const RowReader& row, int column, QLatin1StringView name)
{
    throw core::Error(QStringLiteral("Unexpected %1 value in column %2")
                          .arg(QString::fromLatin1(row.value(column).typeName()), name)
                          .toStdString());
}

using Type = RowReader::Type;

// NULL is an error here as well, unlike in the optional readers below.
QString requiredText(const RowReader& row, int column, QLatin1StringView name)
{
    if (row.type(column) != Type::Text) typeError(row, column, name);
    return row.text(column);
}

// NULL gives none, and any type but text throws. With `texts` the string is obtained from that
// object, for columns whose values recur from row to row.
std::optional<QString> optionalText(const RowReader& row, int column, QLatin1StringView name,
                                    SharedTexts* texts = nullptr)
{
    switch (row.type(column)) {
    case Type::Null: return std::nullopt;
    case Type::Text: return texts ? texts->text(row.utf8(column)) : row.text(column);
    default: typeError(row, column, name);
    }
}

// NULL and an empty text read the same; other types still throw.
QString textOrEmpty(const RowReader& row, int column, QLatin1StringView name)
{
    return optionalText(row, column, name).value_or(QString());
}

// Any value but an integer reads as the epoch.
QDateTime storedTime(const RowReader& row, int column, QLatin1StringView name, LocalTimes& times)
{
    if (row.type(column) != Type::Integer) return times.at(0);
    const qint64 ms = row.integer(column);
    // Only integers get this far, so a text in a time column reads as the epoch, while an integer
    // out of range throws.
    if (ms > kMaxStoredTime || ms < -kMaxStoredTime) typeError(row, column, name);
    return times.at(ms);
}

// Stored milliseconds widen to microseconds: 1500 becomes 1,500,000. NULL and any other type mean
// no span.
std::optional<std::chrono::microseconds> storedSpan(const RowReader& row, int column)
{
    if (row.type(column) != Type::Integer) return std::nullopt;
    return std::chrono::milliseconds(row.integer(column));
}

QVariant spanValue(const std::optional<std::chrono::microseconds>& span)
{
    if (!span) return QVariant();
    // The cast cuts toward zero, so 1999 microseconds are stored as 1 ms and come back as 1000
    // microseconds.
    return QVariant(qint64(std::chrono::duration_cast<std::chrono::milliseconds>(*span).count()));
}

// A JSON column: a text, or nothing for any other value.
QByteArrayView jsonColumn(const RowReader& row, int column)
{
    return row.type(column) == Type::Text ? row.utf8(column) : QByteArrayView();
}

// The value names of TakeAudioState as stored, to read them without making a string.
core::TakeAudioState storedAudioState(const RowReader& row, int column, QLatin1StringView name)
{
    // Built on first use and kept as UTF-8, so each row is compared byte for byte. `unknown` is
    // left out because it is the result when nothing matches.
    static const auto names = [] {
        std::vector<std::pair<QByteArray, core::TakeAudioState>> list;
        for (auto state : {core::TakeAudioState::stored, core::TakeAudioState::oversize, core::TakeAudioState::missing,
                           core::TakeAudioState::none}) {
            list.emplace_back(core::takeAudioStateName(state).toUtf8(), state);
        }
        return list;
    }();
    switch (row.type(column)) {
    case Type::Null: return core::TakeAudioState::unknown;
    case Type::Text: break;
    default: typeError(row, column, name);
    }
    const QByteArrayView text = row.utf8(column);
    for (const auto& [stored, state] : names) {
        if (text == stored) return state;
    }
    // A name not in the list is no error, so one unfamiliar state does not stop the whole load.
    return core::TakeAudioState::unknown;
}

// Sets each position to that of its named column in the row's result.
void findColumns(const RowReader& row, std::initializer_list<std::pair<int*, const char*>> columns)
{
    // Going by name makes the order of columns in a SELECT * irrelevant.
    for (const auto& [position, name] : columns) *position = row.columnIndex(QLatin1StringView(name));
}

} // namespace

// The positions hold only for rows of the same query result as `row`.
ReportColumns::ReportColumns(const RowReader& row)
{
    findColumns(row,
                {{&id, "id"},
                 {&title, "title"},
                 {&rawContent, "raw_content"},
                 {&content, "content"},
                 {&llmContent, "llm_content"},
                 {&errorsAndSuggestions, "errors_and_suggestions"},
                 {&createdAt, "created_at"},
                 {&updatedAt, "updated_at"},
                 {&readAt, "read_at"}});
}

// Includes report_id and position, which fromRow does not use; the repository reads them to group
// and order the takes.
TranscriptionColumns::TranscriptionColumns(const RowReader& row)
{
    findColumns(row,
                {{&id, "id"},
                 {&rawContent, "raw_content"},
                 {&content, "content"},
                 {&durationMs, "duration_ms"},
                 {&createdAt, "created_at"},
                 {&audioState, "audio_state"},
                 {&isEdited, "is_edited"},
                 {&modelId, "model_id"},
                 {&repetitionCollapsedMs, "repetition_collapsed_ms"},
                 {&lexiconCorrections, "lexicon_corrections"},
                 {&reportId, "report_id"},
                 {&position, "position"}});
}

// Keeps the instant only. The time's zone or offset is not stored, and loading applies the zone of
// LocalTimes.
qint64 toStoredTime(const QDateTime& time)
{
    // QDateTime holds whole milliseconds, so the floor division of microseconds is exact here.
    return time.toMSecsSinceEpoch();
}

// The report's takes are not part of its row; they are saved through rows of their own.
Row ReportRowMapper::toRow(const Report& report)
{
    // Stays NULL when there are no entries, so that saving a report whose entries were all removed
    // also clears the column.
    QVariant errors;
    if (!report.errorsAndSuggestions.isEmpty()) {
        core::OrderedJson object = core::OrderedJson::object();
        for (auto it = report.errorsAndSuggestions.cbegin(); it != report.errorsAndSuggestions.cend(); ++it)
            object.insert(it.key(), it.value());
        errors = QString::fromUtf8(object.toJson());
    }
    return {
        {QStringLiteral("id"), report.id},
        {QStringLiteral("title"), report.title},
        {QStringLiteral("raw_content"), report.rawContent},
        {QStringLiteral("content"), report.content},
        {QStringLiteral("llm_content"), report.llmContent},
        {QStringLiteral("errors_and_suggestions"), errors},
        {QStringLiteral("created_at"), toStoredTime(report.createdAt)},
        {QStringLiteral("updated_at"), toStoredTime(report.updatedAt)},
        {QStringLiteral("read_at"), toStoredTime(report.readAt)},
    };
}

// Only the id is required; the text columns may be NULL and then read as empty. An error thrown
// here ends the load of all rows, as the repository catches nothing.
core::ReportPtr ReportRowMapper::fromRow(const RowReader& row, const ReportColumns& c, LoadedValues& values)
{
    const QString id = requiredText(row, c.id, QLatin1StringView("id"));
    return std::make_shared<Report>(id, textOrEmpty(row, c.title, QLatin1StringView("title")),
                                    textOrEmpty(row, c.rawContent, QLatin1StringView("raw_content")),
                                    textOrEmpty(row, c.content, QLatin1StringView("content")),
                                    textOrEmpty(row, c.llmContent, QLatin1StringView("llm_content")),
                                    storedTime(row, c.createdAt, QLatin1StringView("created_at"), values.times),
                                    storedTime(row, c.updatedAt, QLatin1StringView("updated_at"), values.times),
                                    storedTime(row, c.readAt, QLatin1StringView("read_at"), values.times),
                                    readStoredErrorsAndSuggestions(jsonColumn(row, c.errorsAndSuggestions)));
}

// Holds just what the take itself knows; ReportRepository::takeRow adds report_id and position
// before the row is stored.
Row TranscriptionRowMapper::toRow(const Transcription& take)
{
    QVariant corrections;
    if (!take.lexiconCorrections.isEmpty()) {
        core::OrderedJson array = core::OrderedJson::array();
        for (const auto& correction : take.lexiconCorrections) array.append(correction.toJson());
        corrections = QString::fromUtf8(array.toJson());
    }
    return {
        {QStringLiteral("id"), take.id},
        {QStringLiteral("raw_content"), take.rawContent},
        {QStringLiteral("content"), take.content},
        {QStringLiteral("duration_ms"), spanValue(take.duration)},
        {QStringLiteral("created_at"), toStoredTime(take.createdAt)},
        {QStringLiteral("audio_state"), core::takeAudioStateName(take.audioState)},
        {QStringLiteral("is_edited"), qint64(take.isEdited ? 1 : 0)},
        {QStringLiteral("model_id"), take.modelId ? QVariant(*take.modelId) : QVariant()},
        {QStringLiteral("repetition_collapsed_ms"), spanValue(take.repetitionCollapsed)},
        {QStringLiteral("lexicon_corrections"), corrections},
    };
}

core::TranscriptionPtr TranscriptionRowMapper::fromRow(const RowReader& row, const TranscriptionColumns& c,
                                                       LoadedValues& values)
{
    const QString id = requiredText(row, c.id, QLatin1StringView("id"));
    // Any integer but 0 counts as edited; NULL and other types count as not edited.
    const bool edited = row.type(c.isEdited) == Type::Integer && row.integer(c.isEdited) != 0;
    const core::TakeAudioState audioState = storedAudioState(row, c.audioState, QLatin1StringView("audio_state"));
    // The arguments follow the constructor and not the table. Both contents are strings and both
    // spans have the same type, so swapping two of them would still compile.
    return std::make_shared<Transcription>(
        textOrEmpty(row, c.rawContent, QLatin1StringView("raw_content")),
        textOrEmpty(row, c.content, QLatin1StringView("content")), storedSpan(row, c.durationMs),
        readStoredCorrections(jsonColumn(row, c.lexiconCorrections), &values.texts),
        optionalText(row, c.modelId, QLatin1StringView("model_id"), &values.texts),
        storedSpan(row, c.repetitionCollapsedMs), id,
        storedTime(row, c.createdAt, QLatin1StringView("created_at"), values.times), edited, audioState);
}

// For the columns id and title of reports this gives INSERT INTO reports (id, title) VALUES (?, ?)
// ON CONFLICT(id) DO UPDATE SET title = excluded.title. INSERT OR REPLACE would not do: it deletes
// the old row first, and deleting a report takes its takes along. The row needs an id and at least
// one other column, or the SET list is empty. Names go into the text unquoted, so they must be
// plain identifiers.
std::pair<QString, QVariantList> upsertStatement(const QString& table, const Row& row)
{
    QStringList names, marks, updates;
    QVariantList args;
    for (const auto& [column, value] : row) {
        names.append(column);
        marks.append(QStringLiteral("?"));
        if (column != QLatin1String("id")) updates.append(column + QStringLiteral(" = excluded.") + column);
        // A null value is bound like any other, unlike in textUpdate, so the text depends only on
        // the table and the columns.
        args.append(value);
    }
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
        + QStringLiteral(") ON CONFLICT(id) DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    return {sql, args};
}

} // namespace parlavox::storage
