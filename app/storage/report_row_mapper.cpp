#include "app/storage/report_row_mapper.h"

#include "app/core/error.h"
#include "app/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTimeZone>

#include <chrono>
#include <stdexcept>

namespace parlavox::storage {

using core::Report;
using core::Transcription;

namespace {

constexpr qint64 kMaxStoredTime = 8'640'000'000'000'000LL;

[[noreturn]] void typeError(const QString& column, const QVariant& value)
{
    throw core::Error(QStringLiteral("Unexpected %1 value in column %2")
                          .arg(QString::fromLatin1(value.typeName()), column)
                          .toStdString());
}

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool isInteger(const QVariant& value)
{
    return value.typeId() == QMetaType::LongLong;
}

QString requiredText(const ColumnIndex& columns, const QVariantList& row, const QString& column)
{
    const QVariant value = columns.value(row, column);
    if (!isText(value)) typeError(column, value);
    return value.toString();
}

std::optional<QString> optionalText(const ColumnIndex& columns, const QVariantList& row, const QString& column)
{
    const QVariant value = columns.value(row, column);
    if (value.isNull()) return std::nullopt;
    if (!isText(value)) typeError(column, value);
    return value.toString();
}

QString textOrEmpty(const ColumnIndex& columns, const QVariantList& row, const QString& column)
{
    return optionalText(columns, row, column).value_or(QString());
}

QDateTime storedTime(const ColumnIndex& columns, const QVariantList& row, const QString& column)
{
    const QVariant value = columns.value(row, column);
    if (isInteger(value) && (value.toLongLong() > kMaxStoredTime || value.toLongLong() < -kMaxStoredTime))
        typeError(column, value);
    return fromStoredTime(value);
}

std::optional<std::chrono::microseconds> storedSpan(const QVariant& value)
{
    if (!isInteger(value)) return std::nullopt;
    return std::chrono::milliseconds(value.toLongLong());
}

QVariant spanValue(const std::optional<std::chrono::microseconds>& span)
{
    if (!span) return QVariant();
    return QVariant(qint64(std::chrono::duration_cast<std::chrono::milliseconds>(*span).count()));
}

QMap<QString, QString> readErrorsAndSuggestions(const QVariant& value)
{
    QMap<QString, QString> result;
    if (!isText(value) || value.toString().isEmpty()) return result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return result;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) result.insert(it.key(), core::jsonText(it.value()));
    return result;
}

QList<core::LexiconCorrection> readCorrections(const QVariant& value)
{
    QList<core::LexiconCorrection> result;
    if (!isText(value) || value.toString().isEmpty()) return result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return result;
    for (const QJsonValue element : document.array()) {
        if (auto correction = core::LexiconCorrection::fromJson(element)) result.append(*correction);
    }
    return result;
}

} // namespace

QVariant ColumnIndex::value(const QVariantList& row, const QString& column) const
{
    auto found = positions_.constFind(column);
    if (found == positions_.cend()) found = positions_.insert(column, columns_.indexOf(column));
    return *found < 0 ? QVariant() : row.value(*found);
}

qint64 toStoredTime(const QDateTime& time)
{
    // QDateTime holds whole milliseconds, so the floor division of microseconds is exact here.
    return time.toMSecsSinceEpoch();
}

QDateTime fromStoredTime(const QVariant& value)
{
    // Local time through the system zone: Qt::LocalTime re-reads the zone file per value.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    const qint64 ms = value.typeId() == QMetaType::LongLong ? value.toLongLong() : 0;
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

Row ReportRowMapper::toRow(const Report& report)
{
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

core::ReportPtr ReportRowMapper::fromRow(const ColumnIndex& c, const QVariantList& row)
{
    const QString id = requiredText(c, row, QStringLiteral("id"));
    auto report = std::make_shared<Report>(
        id, textOrEmpty(c, row, QStringLiteral("title")), textOrEmpty(c, row, QStringLiteral("raw_content")),
        textOrEmpty(c, row, QStringLiteral("content")), textOrEmpty(c, row, QStringLiteral("llm_content")),
        storedTime(c, row, QStringLiteral("created_at")), storedTime(c, row, QStringLiteral("updated_at")),
        storedTime(c, row, QStringLiteral("read_at")),
        readErrorsAndSuggestions(c.value(row, QStringLiteral("errors_and_suggestions"))));
    return report;
}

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

core::TranscriptionPtr TranscriptionRowMapper::fromRow(const ColumnIndex& c, const QVariantList& row)
{
    const QString id = requiredText(c, row, QStringLiteral("id"));
    const QVariant edited = c.value(row, QStringLiteral("is_edited"));
    const auto audioState = optionalText(c, row, QStringLiteral("audio_state"));
    return std::make_shared<Transcription>(
        textOrEmpty(c, row, QStringLiteral("raw_content")), textOrEmpty(c, row, QStringLiteral("content")),
        storedSpan(c.value(row, QStringLiteral("duration_ms"))),
        readCorrections(c.value(row, QStringLiteral("lexicon_corrections"))),
        optionalText(c, row, QStringLiteral("model_id")),
        storedSpan(c.value(row, QStringLiteral("repetition_collapsed_ms"))), id,
        storedTime(c, row, QStringLiteral("created_at")), isInteger(edited) && edited.toLongLong() != 0,
        core::parseTakeAudioState(audioState.value_or(QString())));
}

std::pair<QString, QVariantList> upsertStatement(const QString& table, const Row& row)
{
    QStringList names, marks, updates;
    QVariantList args;
    for (const auto& [column, value] : row) {
        names.append(column);
        marks.append(QStringLiteral("?"));
        if (column != QLatin1String("id")) updates.append(column + QStringLiteral(" = excluded.") + column);
        args.append(value);
    }
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
        + QStringLiteral(") ON CONFLICT(id) DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    return {sql, args};
}

} // namespace parlavox::storage
