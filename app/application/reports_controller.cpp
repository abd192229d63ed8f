#include "app/application/reports_controller.h"

#include "app/core/object_state.h"

namespace parlavox::application {

ReportsController::ReportsController(AppState& state, storage::ReportService& reports)
    : state_(state), reports_(reports)
{
}

QCoro::Task<> ReportsController::loadReports()
{
    auto track = core::trackObjectState<QList<core::ReportPtr>>(
        [this] { return state_.reports(); }, [this] { return reports_.loadAll(); },
        [this](const ReportsState& value) { state_.setReports(value); });
    co_await std::move(track);
    const SelectedReportState selected = state_.selectedReport();
    if (selected.hasValue() && *selected.value()) co_return;
    const QList<core::ReportPtr> newest = state_.reportsNewestFirst();
    if (!newest.isEmpty()) state_.setSelectedReport(selected.copyWith(newest.first()));
}

} // namespace parlavox::application
