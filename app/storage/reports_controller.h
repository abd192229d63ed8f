#pragma once

#include "app/core/app_state.h"
#include "app/core/reactive_controller.h"
#include "app/storage/report_service.h"

#include <QCoroTask>

namespace parlavox::storage {

// Loads the stored reports into the store for the dashboard and selects the newest one when
// nothing is selected.
class ReportsController : public core::ReactiveController {
public:
    ReportsController(core::AppState& state, ReportService& reports);

    // Publishes the reports first without their takes (still loading), then complete.
    QCoro::Task<> loadReports();

private:
    void selectNewestWhenNoneSelected();

    core::AppState& state_;
    ReportService& reports_;
};

} // namespace parlavox::storage
