// A report of a few hundred takes in the root view: it opens on its first take, and the take
// list's scroll bar takes the physician from one end to the other in one drag.
#include "app/audio/wav_format.h"
#include "app/core/report.h"
#include "app/storage/report_service.h"

#include "screens/root_view_fixture.h"

#include <QFile>
#include <QQuickItem>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// Fills reports with takes, then judges the QML list from outside, through its properties and the
// geometry of its rows. The list creates row items only around the visible part, so a row that is
// far away has no item to measure.
class TakeListScrollTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override { startRootView("fr"); }

    // A report with `count` takes of a few lines each, stored with their audio as an import
    // stores them.
    core::ReportPtr reportWithTakes(const QString& title, int count)
    {
        const core::ReportPtr report = await(controller().createReport(title));
        EXPECT_TRUE(report);
        auto& reports = modules_->get<storage::ReportService>();
        const QString wav = scratch_.filePath(QStringLiteral("take.wav"));
        for (int i = 1; i <= count; ++i) {
            // Takes 1 to 4 repeat their sentence 2, 3, 4 and 1 times. With rows of uneven height
            // the list can only estimate its full height, which is what makes reaching either end
            // exactly worth testing.
            const QString text = QStringLiteral("Prise %1 : coupe axiale, parenchyme homogène, sans lésion focale. ")
                                     .arg(i)
                                     .repeated(1 + i % 4);
            auto take = std::make_shared<core::Transcription>(
                text, text, std::chrono::milliseconds(400), QList<core::LexiconCorrection>(), std::nullopt,
                std::nullopt, std::nullopt, std::nullopt, false, core::TakeAudioState::stored);
            report->addTranscription(take);
            QFile file(wav);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // Mono 16-bit samples at 16 kHz take 32 bytes per millisecond, so 400 * 32 = 12800
            // bytes match the 400 ms given to the take above.
            file.write(audio::buildWavHeader(1, 400 * 32, 16000));
            file.write(QByteArray(400 * 32, '\x10'));
            file.close();
            // Awaited in each pass, because the next one writes its audio to the same path.
            await(reports.saveTranscription(wav, report, take));
        }
        report->recomputeTexts();
        state().replaceReport(report);
        return report;
    }

    void select(const core::ReportPtr& report)
    {
        window().click(window().waitFor(QStringLiteral("railRow:report:") + report->id));
        // This waits for the state only. The list may still hold the previous report's rows, so
        // callers also wait for its `count`. A failed assertion here leaves this helper, not the
        // test that called it.
        ASSERT_TRUE(waitUntil([&] {
            const auto& selected = state().selectedReport().value();
            return selected && (*selected)->id == report->id;
        }));
    }

    QQuickItem* row(QQuickItem* list, int index)
    {
        // Stays null when the list has no item for that index at the moment.
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }

    // The row at `index` lies wholly inside the list's frame.
    bool inView(QQuickItem* list, int index)
    {
        QQuickItem* item = row(list, index);
        if (!item || !item->isVisible() || item->height() <= 0) return false;
        // The height is capped at the list's, otherwise a row taller than the frame could never
        // count as in view. In a list 600 high, a row 700 high passes with its top at 0, while one
        // 100 high at 520 ends at 620 and fails.
        const QRectF at = item->mapRectToItem(list,
                                              QRectF(0, 0, item->width(), std::min(item->height(), list->height())));
        return at.top() >= -1 && at.bottom() <= list->height() + 1;
    }

    // Drags the scroll bar's thumb by `dy` pixels.
    void dragThumb(QQuickItem* bar, qreal dy)
    {
        auto* thumb = bar->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(thumb);
        QQuickWindow* view = &engine_.view();
        const QPoint from = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2)).toPoint();
        // Starting from the thumb's middle, a `dy` of the bar's whole height ends past the bar;
        // the scroll bar stops the thumb at its end.
        const QPoint to = from + QPoint(0, int(dy));
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // Moves in tenths of the way, as a hand would, so the bar sees a drag and not a single
        // jump; the tenth lands on `to`.
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(view, from + (to - from) * step / 10);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        window().settle();
    }

    QTemporaryDir scratch_;
};

} // namespace

// Opened from another report left scrolled to its end, three times over.
TEST_F(TakeListScrollTest, AReportOfThreeHundredTakesOpensOnItsFirstTake)
{
    // The different sizes, 40 and 300, let the waits on `count` tell which report the list is
    // showing.
    const core::ReportPtr other = reportWithTakes(QStringLiteral("Consultation Mme Martin"), 40);
    const core::ReportPtr large = reportWithTakes(QStringLiteral("Journée de scanner"), 300);
    select(other);
    QQuickItem* list = window().waitFor(QStringLiteral("takeList"));
    ASSERT_TRUE(list);
    for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 40; }));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        window().settle();
        // Without this the test could pass on a list that never left its top.
        ASSERT_FALSE(inView(list, 0));

        select(large);
        ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 300; }));
        window().settle();
        EXPECT_TRUE(waitUntil([&] { return inView(list, 0); }))
            << "scrolled to " << list->property("contentY").toReal() << " (origin "
            << list->property("originY").toReal() << ") of " << list->property("contentHeight").toReal();
        QQuickItem* first = row(list, 0);
        ASSERT_TRUE(first);
        // `inView` accepts the row anywhere inside the frame; this pins it to the top edge, within
        // a pixel.
        EXPECT_NEAR(first->mapToItem(list, QPointF()).y(), 0, 1) << "the first take at the list's top";
        // The large report is left at its end too, so the next pass reopens it after it was
        // scrolled away.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        window().settle();
        select(other);
    }
}

TEST_F(TakeListScrollTest, TheTakeListsScrollBarReachesTheLastTakeAndBack)
{
    const core::ReportPtr large = reportWithTakes(QStringLiteral("Journée de scanner"), 300);
    select(large);
    QQuickItem* list = window().waitFor(QStringLiteral("takeList"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() == 300 && inView(list, 0); }));
    QQuickItem* bar = window().waitFor(QStringLiteral("takeScrollBar"));
    ASSERT_TRUE(bar);
    auto* thumb = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(thumb);
    EXPECT_GT(thumb->height(), 10) << "a thumb the pointer can take";
    EXPECT_GE(bar->mapToScene(QPointF(0, 0)).x(), list->mapToScene(QPointF(list->width(), 0)).x() - 1)
        << "beside the takes, not over them";

    // To the bottom of the bar: the last take comes into view.
    dragThumb(bar, bar->height());
    // `atYEnd` rests on the estimated height, so the last of the 300 rows, index 299, must be seen
    // as well.
    EXPECT_TRUE(waitUntil([&] { return list->property("atYEnd").toBool() && inView(list, 299); }))
        << "scrolled to " << list->property("contentY").toReal() << " of " << list->property("contentHeight").toReal();
    // And back to its top: the first take.
    dragThumb(bar, -bar->height());
    // Judged by the row and not by `contentY` being 0: the list may shift its origin as it
    // measures rows, hence both values in the message.
    EXPECT_TRUE(waitUntil([&] { return inView(list, 0); })) << "scrolled to " << list->property("contentY").toReal()
                                                            << " (origin " << list->property("originY").toReal() << ")";
}
