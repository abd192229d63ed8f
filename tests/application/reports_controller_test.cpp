#include "storage/storage_test_support.h"

#include "app/application/app_state.h"
#include "app/storage/report_service.h"
#include "app/application/reports_controller.h"

#include <QDateTime>

using namespace parlavox;
using namespace parlavox::application;
using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using parlavox::testing::await;

TEST(ReportsController, LoadsReportsAndSelectsTheNewest)
{
    ProviderFixture f;
    ReportRepository repository(*f.provider);
    ReportService service(repository, &f.notices, takeAudioStore(repository));
    for (qint64 at : {1000, 3000, 2000}) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(at);
        auto report = std::make_shared<core::Report>(QString::number(at), QStringLiteral("r"), QString(),
            QString(), QString(), time, time, time);
        await(service.create(report));
    }
    application::AppState state;
    ReportsController controller(state, service);
    await(controller.loadReports());
    ASSERT_TRUE(state.reports().hasValue());
    EXPECT_EQ(state.reports().value()->size(), 3);
    EXPECT_FALSE(state.reports().isLoading());
    ASSERT_TRUE(state.selectedReport().hasValue());
    EXPECT_EQ((*state.selectedReport().value())->id, QStringLiteral("3000"));

    // A selection that exists is kept.
    state.setSelectedReport(state.selectedReport().copyWith(state.reports().value()->last()));
    await(controller.loadReports());
    EXPECT_EQ((*state.selectedReport().value())->id, QStringLiteral("1000"));
}
