#include "app/application/reports_controller.h"

#include "app/core/app_logger.h"
#include "app/core/liveness_guard.h"
#include "app/core/object_state.h"
#include "app/core/shared_completion.h"

#include <memory>

namespace parlavox::application {

namespace {

void selectNewestWhenNoneSelected(AppState& state)
{
    const SelectedReportState selected = state.selectedReport();
    if (selected.hasValue() && *selected.value()) return;
    const QList<core::ReportPtr> newest = state.reportsNewestFirst();
    if (!newest.isEmpty()) state.setSelectedReport(selected.copyWith(newest.first()));
}

// Follows a load that someone else runs, selecting the newest report as soon as the rows are
// there. Touches only the store once suspended: the controller may be gone by then, the store
// lives as long as the application.
QCoro::Task<> followLoad(AppState* state)
{
    selectNewestWhenNoneSelected(*state);
    if (!state->reports().isLoading()) co_return;
    const auto loaded = std::make_shared<core::SharedCompletion>();
    QObject::connect(state, &AppState::reportsChanged, loaded.get(), [state, done = loaded.get()] {
        selectNewestWhenNoneSelected(*state);
        if (!state->reports().isLoading() && !done->isDone()) done->finish();
    });
    auto waiting = loaded->wait();
    co_await waiting;
}

} // namespace

ReportsController::ReportsController(AppState& state, AppController& controller, storage::ReportService& reports,
                                     storage::DatabaseProvider& database)
    : state_(state), controller_(controller), reports_(reports), database_(database)
{}

QCoro::Task<> ReportsController::loadReports()
{
    const ReportsState current = state_.reports();
    if (current.hasValue() || current.isLoading()) return followLoad(&state_);
    return readReports();
}

QCoro::Task<> ReportsController::readReports()
{
    // The dashboard shows the reports (titles, texts, dates) as soon as their rows are read;
    // the load goes on for their takes.
    auto firstScreen = [this](const QList<core::ReportPtr>& reports) {
        state_.setReports(state_.reports().copyWith(reports, std::nullopt, true));
        selectNewestWhenNoneSelected(state_);
    };
    auto track = core::trackObjectState<QList<core::ReportPtr>>(
        [this] { return state_.reports(); }, [this, firstScreen] { return reports_.loadAll(firstScreen); },
        [this](const ReportsState& value) { state_.setReports(value); });
    co_await track;
    selectNewestWhenNoneSelected(state_);
}

QCoro::Task<> ReportsController::reopenStore()
{
    core::AppLogger::instance().info(QStringLiteral("Opening the report store again."));
    database_.askKeychainAgain();
    // A load under way asks the database already; otherwise a fresh read, which later
    // loadReports calls follow.
    auto loading = state_.reports().isLoading() ? followLoad(&state_) : readReports();
    co_await core::whileAlive(lifetime_, loading);
    if (const auto& unavailable = state_.reportStore().unavailable) {
        core::AppLogger::instance().warning(QStringLiteral("The report store is still unavailable: ")
                                            + unavailable->code());
        co_return;
    }
    core::AppLogger::instance().info(QStringLiteral("The report store is open: %1 report(s).")
                                         .arg(state_.reports().value().value_or(QList<core::ReportPtr>()).size()));
    auto flushing = reports_.flush();
    co_await flushing;
}

} // namespace parlavox::application
