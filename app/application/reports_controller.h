#pragma once

#include "app/application/app_state.h"
#include "app/core/reactive_controller.h"
#include "app/storage/report_service.h"

#include <QCoroTask>

namespace parlavox::application {

class AppController;

// Loads the stored reports into the store for the dashboard and selects the newest one when
// nothing is selected.
class ReportsController : public core::ReactiveController {
public:
    ReportsController(AppState& state, AppController& controller, storage::ReportService& reports);

    // Publishes the reports first without their takes (still loading), then complete.
    QCoro::Task<> loadReports();

private:
    void selectNewestWhenNoneSelected();

    AppState& state_;
    AppController& controller_;
    storage::ReportService& reports_;
};

} // namespace parlavox::application
