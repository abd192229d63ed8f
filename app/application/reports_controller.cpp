#include "app/application/reports_controller.h"

#include "app/core/object_state.h"

namespace parlavox::application {

ReportsController::ReportsController(AppState& state, AppController& controller, storage::ReportService& reports)
    : state_(state), controller_(controller), reports_(reports)
{}

QCoro::Task<> ReportsController::loadReports()
{
    // The dashboard shows the reports (titles, texts, dates) as soon as their rows are read;
    // the load goes on for their takes.
    auto firstScreen = [this](const QList<core::ReportPtr>& reports) {
        state_.setReports(state_.reports().copyWith(reports, std::nullopt, true));
        selectNewestWhenNoneSelected();
    };
    auto track = core::trackObjectState<QList<core::ReportPtr>>(
        [this] { return state_.reports(); }, [this, firstScreen] { return reports_.loadAll(firstScreen); },
        [this](const ReportsState& value) { state_.setReports(value); });
    co_await std::move(track);
    selectNewestWhenNoneSelected();
}

void ReportsController::selectNewestWhenNoneSelected()
{
    const SelectedReportState selected = state_.selectedReport();
    if (selected.hasValue() && *selected.value()) return;
    const QList<core::ReportPtr> newest = state_.reportsNewestFirst();
    if (!newest.isEmpty()) state_.setSelectedReport(selected.copyWith(newest.first()));
}

} // namespace parlavox::application
