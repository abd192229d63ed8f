#pragma once

#include "app/core/report.h"
#include "app/storage/connection.h"
#include "app/storage/local_times.h"
#include "app/storage/shared_texts.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace parlavox::storage {

// A row to write: column names and values in a fixed order (a null QVariant is SQL NULL).
using Row = std::vector<std::pair<QString, QVariant>>;

// The positions of the columns of `reports` in a result, looked up once per query.
struct ReportColumns {
    explicit ReportColumns(const RowReader& row);
    int id, title, rawContent, content, llmContent, errorsAndSuggestions, createdAt, updatedAt, readAt;
};

// The positions of the columns of `transcriptions` in a result, looked up once per query.
struct TranscriptionColumns {
    explicit TranscriptionColumns(const RowReader& row);
    int id, rawContent, content, durationMs, createdAt, audioState, isEdited, modelId, repetitionCollapsedMs,
        lexiconCorrections, reportId, position;
};

// What the rows of one load share: texts that repeat, and the local times of the stored ones.
struct LoadedValues {
    SharedTexts texts;
    LocalTimes times;
};

// The row of `reports` for a report, and a report from such a row.
class ReportRowMapper {
public:
    static Row toRow(const core::Report& report);
    // Throws core::Error for a value of the wrong type (the whole load then fails).
    static core::ReportPtr fromRow(const RowReader& row, const ReportColumns& columns, LoadedValues& values);
};

// The row of `transcriptions` for a take (without report_id and position), and back.
class TranscriptionRowMapper {
public:
    static Row toRow(const core::Transcription& take);
    // The model id and the words of the corrections are shared through `values`.
    static core::TranscriptionPtr fromRow(const RowReader& row, const TranscriptionColumns& columns,
                                          LoadedValues& values);
};

// Stored times: milliseconds since the epoch (read back through LocalTimes).
qint64 toStoredTime(const QDateTime& time);

// "INSERT INTO t (...) VALUES (?, ...) ON CONFLICT(id) DO UPDATE SET c = excluded.c, ..." and
// the row's values in column order.
std::pair<QString, QVariantList> upsertStatement(const QString& table, const Row& row);

} // namespace parlavox::storage
