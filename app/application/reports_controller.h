#pragma once

#include "app/application/app_state.h"
#include "app/core/liveness_guard.h"
#include "app/core/reactive_controller.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_service.h"

#include <QCoroTask>

namespace parlavox::application {

class AppController;

// Puts the stored reports in the store for the dashboard and selects the newest one when
// nothing is selected. The reports are read once: when the start is reading them or has read
// them, the dashboard takes that load. Opens the report store again when it could not be opened.
class ReportsController : public core::ReactiveController {
public:
    ReportsController(AppState& state, AppController& controller, storage::ReportService& reports,
                      storage::DatabaseProvider& database);

    // Reads the reports when nothing has read them yet (the rows first, still loading, then
    // the takes); otherwise follows the load under way. The newest report is selected as soon
    // as the rows are there. Completes when the reports are loaded or their load failed.
    QCoro::Task<> loadReports();
    // Asks the keychain again for the database key and reads the reports anew (a load under way
    // is followed instead), so that after an unlock the store opens without a restart; then
    // writes what waits to be written.
    QCoro::Task<> reopenStore();
    // Writes what waits to be written (after a failure: once there is room again, say).
    QCoro::Task<> retryWrites();

private:
    QCoro::Task<> readReports();

    AppState& state_;
    AppController& controller_;
    storage::ReportService& reports_;
    storage::DatabaseProvider& database_;
    core::Lifetime lifetime_;
};

} // namespace parlavox::application
