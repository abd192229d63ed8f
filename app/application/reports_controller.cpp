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
    // Only the store and the service once suspended: the controller may be gone by then, they
    // live as long as the application. The dashboard shows the reports (titles, texts, dates)
    // as soon as their rows are read; the load goes on for their takes.
    AppState* state = &state_;
    storage::ReportService* reports = &reports_;
    auto firstScreen = [state](const QList<core::ReportPtr>& read) {
        state->setReports(state->reports().copyWith(read, std::nullopt, true));
        selectNewestWhenNoneSelected(*state);
    };
    auto track = core::trackObjectState<QList<core::ReportPtr>>(
        [state] { return state->reports(); }, [reports, firstScreen] { return reports->loadAll(firstScreen); },
        [state](const ReportsState& value) { state->setReports(value); });
    co_await track;
    selectNewestWhenNoneSelected(*state);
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

QCoro::Task<> ReportsController::retryWrites()
{
    core::AppLogger::instance().info(QStringLiteral("Writing the reports again."));
    auto flushing = reports_.flush();
    co_await flushing;
}

} // namespace parlavox::application
