// A long report list in the root view: its scroll bar takes the physician to the oldest report
// in one drag.
#include "app/core/report.h"

#include "screens/root_view_fixture.h"

#include <QQuickItem>

using namespace parlavox;
using parlavox::testing::waitUntil;

namespace {

class ReportRailScrollTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override { startRootView("fr"); }
};

} // namespace

TEST_F(ReportRailScrollTest, DraggingTheScrollBarReachesTheOldestReport)
{
    // Ten thousand reports, one an hour back from now.
    const QDateTime now = QDateTime::currentDateTime();
    QList<core::ReportPtr> reports;
    for (int i = 0; i < 10000; ++i) {
        auto report = core::Report::newReport(QStringLiteral("Compte rendu %1").arg(i));
        report->createdAt = report->updatedAt = report->readAt = now.addSecs(-3600LL * i);
        reports.append(report);
    }
    {
        application::StateAction action;
        state().setReports(state().reports().copyWith(reports));
        state().setSelectedReport(state().selectedReport().copyWith(reports.first()));
    }
    window().settle();
    QQuickItem* list = window().waitFor("railList");
    QQuickItem* bar = window().waitFor("railScrollBar");
    ASSERT_TRUE(list && bar);
    auto* thumb = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(thumb);
    EXPECT_GT(thumb->height(), 10) << "a thumb the pointer can take";
    EXPECT_GE(bar->mapToScene(QPointF(0, 0)).x(), list->mapToScene(QPointF(list->width(), 0)).x() - 1)
        << "beside the rows, not over them";

    // One drag of the thumb from its place to the bottom of the bar.
    QQuickWindow* view = &engine_.view();
    const QPoint from = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2)).toPoint();
    const QPoint to = bar->mapToScene(QPointF(bar->width() / 2, bar->height() + 20)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(view, from + (to - from) * step / 10);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    window().settle();

    EXPECT_TRUE(waitUntil([&] { return list->property("atYEnd").toBool(); }));
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* oldest = window().find("railRow:report:" + reports.last()->id);
        if (!oldest) return false;
        const QPointF top = oldest->mapToItem(list, QPointF(0, 0));
        return top.y() >= 0 && top.y() + oldest->height() <= list->height() + 1;
    })) << "the oldest report is in view";
}
