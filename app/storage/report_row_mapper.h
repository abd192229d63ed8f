#pragma once

#include "app/core/report.h"
#include "app/storage/connection.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace parlavox::storage {

// A row to write: column names and values in a fixed order (a null QVariant is SQL NULL).
using Row = std::vector<std::pair<QString, QVariant>>;

// Column positions of a result set, looked up once per query and column name.
class ColumnIndex {
public:
    explicit ColumnIndex(const QStringList& columns) : columns_(columns) {}
    // The value of a column in a row; a null QVariant when the column is absent.
    QVariant value(const QVariantList& row, const QString& column) const;

private:
    QStringList columns_;
    mutable QHash<QString, qsizetype> positions_;
};

// The row of `reports` for a report, and a report from such a row.
class ReportRowMapper {
public:
    static Row toRow(const core::Report& report);
    // Throws core::Error for a value of the wrong type (the whole load then fails).
    static core::ReportPtr fromRow(const ColumnIndex& columns, const QVariantList& row);
};

// The row of `transcriptions` for a take (without report_id and position), and back.
class TranscriptionRowMapper {
public:
    static Row toRow(const core::Transcription& take);
    static core::TranscriptionPtr fromRow(const ColumnIndex& columns, const QVariantList& row);
};

// Stored times: milliseconds since the epoch, read back as local date-times.
qint64 toStoredTime(const QDateTime& time);
QDateTime fromStoredTime(const QVariant& value);

// "INSERT INTO t (...) VALUES (?, ...) ON CONFLICT(id) DO UPDATE SET c = excluded.c, ..." and
// the row's values in column order.
std::pair<QString, QVariantList> upsertStatement(const QString& table, const Row& row);

} // namespace parlavox::storage
