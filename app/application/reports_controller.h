#pragma once

#include "app/application/app_state.h"
#include "app/core/reactive_controller.h"
#include "app/storage/report_service.h"

#include <QCoroTask>

namespace parlavox::application {

// Loads the stored reports into the store for the dashboard and selects the newest one when
// nothing is selected.
class ReportsController : public core::ReactiveController {
public:
    ReportsController(AppState& state, storage::ReportService& reports);

    QCoro::Task<> loadReports();

private:
    AppState& state_;
    storage::ReportService& reports_;
};

} // namespace parlavox::application
