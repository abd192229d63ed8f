#pragma once

#include "app/core/report.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_row_mapper.h"

#include <QByteArray>
#include <QList>

#include <QCoroTask>

#include <optional>

namespace parlavox::storage {

// A take edit to write together with its report.
struct PendingTakeWrite {
    core::ReportPtr report;
    core::TranscriptionPtr take;
};

// All SQL for reports, takes and their audio. Rows are taken from the shared objects on the
// calling (UI) thread; the statements run on the database's worker. Nothing is caught here.
class ReportRepository {
public:
    explicit ReportRepository(DatabaseProvider& provider) : provider_(provider) {}

    QCoro::Task<> saveReport(core::ReportPtr report);
    QCoro::Task<> saveTranscriptionText(core::ReportPtr report, core::TranscriptionPtr take);
    // `audio` holds the WAV bytes when the take's audio is stored; without bytes the
    // recording row is left as it is.
    QCoro::Task<> saveTranscription(std::optional<QByteArray> audio, core::ReportPtr report,
        core::TranscriptionPtr take);
    // `report` is already without the take.
    QCoro::Task<> deleteTranscription(core::ReportPtr report, QString takeId);
    QCoro::Task<> deleteReport(QString reportId);
    QCoro::Task<> deleteAllReports();
    QCoro::Task<std::optional<QByteArray>> readRecordingAudio(QString takeId);
    QCoro::Task<QList<core::ReportPtr>> loadAll();
    QCoro::Task<> saveReportsBatch(QList<core::ReportPtr> reports);
    // The writes of saveTranscriptionText for every take and of saveReportsBatch, all in one
    // transaction; each report row is written once. All or nothing.
    QCoro::Task<> saveEdits(QList<PendingTakeWrite> takes, QList<core::ReportPtr> reports);

    // The full row of a take: its own columns, then report_id and position.
    static Row takeRow(const core::Report& report, const core::Transcription& take);
    // Reports newest first, each with its takes in position order (runs on the worker).
    static QList<core::ReportPtr> loadAllFrom(Connection& connection);

private:
    DatabaseProvider& provider_;
};

} // namespace parlavox::storage
