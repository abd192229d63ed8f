/*
 * Checks the report list from its plain helper functions up to the model that turns the store into
 * header and report rows. The helpers are run over tables of cases for day buckets, search folding
 * and durations. The model tests put reports into an AppState, build a model over it with a clock
 * and language they control, and compare its rows. Row 0 is the first header in those lists, so
 * the first report is row 1. A change in the store reaches the rows later, so a test either calls
 * rebuild or waits.
 */
#include "app/application/app_state.h"
#include "app/core/text_folding.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/report_rail.h"
#include "app/screens/dashboard/report_rail_model.h"
#include "support/async.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <ctime>

using namespace parlavox;
using namespace parlavox::screens;
using namespace std::chrono_literals;

namespace {

// The id comes from the title, so two reports made with the same title count as the same report;
// the replacement test below relies on it. One moment serves for all three dates, and the takes
// carry a duration but no text.
core::ReportPtr reportAt(const QString& title, const QDateTime& createdAt, QList<std::chrono::microseconds> takes = {})
{
    auto report = std::make_shared<core::Report>(QStringLiteral("id-") + title, title, QString(), QString(), QString(),
                                                 createdAt, createdAt, createdAt);
    for (auto duration : takes)
        report->transcriptions.append(std::make_shared<core::Transcription>(
            QString(), QString(), duration, QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt));
    return report;
}

// Without a time it gives noon, well away from midnight, where a day boundary would matter. The
// result is in the system's time zone.
QDateTime local(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

TEST(ReportRail, BucketsByCalendarDays)
{
    // Half an hour past midnight, so 23:59 on the 15th is only 31 minutes ago and still belongs to
    // yesterday: whole calendar days count, not elapsed hours.
    const QDateTime now = local(2026, 12, 16, 0, 30);
    struct Case {
        const char* why;
        QDateTime created;
        ReportBucket bucket;
    };
    // The limits in days: 0 or a future date is today, 1 is yesterday, 2 to 6 this week, 7 to 30
    // this month, and more is earlier. November 16 is 14 days before the end of its month plus 16
    // in December, which makes 30; November 15 makes 31.
    const Case cases[] = {
        {"a minute after midnight", local(2026, 12, 16, 0, 1), ReportBucket::today},
        {"a minute before midnight yesterday", local(2026, 12, 15, 23, 59), ReportBucket::yesterday},
        {"in the future", local(2026, 12, 20), ReportBucket::today},
        {"two days ago", local(2026, 12, 14), ReportBucket::thisWeek},
        {"six days ago", local(2026, 12, 10), ReportBucket::thisWeek},
        {"exactly seven days ago", local(2026, 12, 9), ReportBucket::thisMonth},
        {"thirty days ago", local(2026, 11, 16), ReportBucket::thisMonth},
        {"thirty-one days ago", local(2026, 11, 15), ReportBucket::earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Compared as text so that a failure names the buckets.
        EXPECT_EQ(toString(reportBucketFor(c.created, now)), toString(c.bucket));
    }
}

TEST(ReportRail, SearchMatchesThroughTheFoldingTable)
{
    struct Case {
        const char* query;
        const char* title;
        bool passes;
    };
    // Folding ignores case and accents and spells œ as oe and ß as ss, but ø does not become o. An
    // empty query matches any title, while a single space is searched for like any other
    // character.
    const Case cases[] = {
        {"eleve", "Élève", true}, {"oe", "cœur", true},    {"o", "Søren", false},         {"", "anything", true},
        {" ", "two words", true}, {" ", "oneword", false}, {"ECHO", "Échographie", true}, {"strasse", "Straße", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.title);
        EXPECT_EQ(matchesSearch(core::normaliseSearchText(QString::fromUtf8(c.title)),
                                core::normaliseSearchText(QString::fromUtf8(c.query))),
                  c.passes);
    }
}

TEST(ReportRail, DurationSplitsIntoMinutesAndSeconds)
{
    struct Case {
        std::chrono::microseconds total;
        qint64 minutes;
        qint64 seconds;
        bool hasMinutes;
    };
    // Parts of a second are cut off, not rounded: one microsecond short of a minute gives 59
    // seconds and no minutes. 65 seconds give 1 and 5.
    const Case cases[] = {
        {65s, 1, 5, true},
        {59'999'999us, 0, 59, false},
        {120s, 2, 0, true},
        {0s, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total.count());
        const DurationParts parts = durationParts(c.total);
        EXPECT_EQ(parts.minutes, c.minutes);
        EXPECT_EQ(parts.seconds, c.seconds);
        EXPECT_EQ(parts.hasMinutes, c.hasMinutes);
    }
}

class ReportRailModelTest : public ::testing::Test {
protected:
    // The expected labels below are English, so the language is fixed here rather than taken from
    // the system.
    void SetUp() override
    {
        translator_ = kit::Translator::forEngine(&engine_);
        translator_->setLocaleTag(QStringLiteral("en"));
    }

    void setReports(QList<core::ReportPtr> reports) { state_.setReports(state_.reports().loaded(std::move(reports))); }

    // The model gets the clock as a function that reads now_, so a test can move time and rebuild.
    // The tester watches the model's signals and aborts on a breach of the item model rules. The
    // fixture holds one tester, so a second call would drop the one for the earlier model.
    std::unique_ptr<ReportRailModel> makeModel()
    {
        auto model = std::make_unique<ReportRailModel>(state_, *translator_, [this] { return now_; });
        tester_ = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }

    // Headers get a "# " in front, so one list of strings shows both the grouping and the order.
    static QStringList labels(const ReportRailModel& model)
    {
        QStringList out;
        for (const ReportRailEntry& row : model.rows())
            out << (row.header ? QStringLiteral("# ") : QString()) + row.label;
        return out;
    }

    QQmlEngine engine_;
    kit::Translator* translator_ = nullptr;
    application::AppState state_;
    QDateTime now_ = local(2026, 12, 16, 9, 0);
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ReportRailModelTest, GroupsNewestFirstWithTheYesterdayDate)
{
    // Given out of order on purpose: the model has to sort. Late and Early share a day, so their
    // order comes from the time alone.
    setReports({reportAt("Old", local(2026, 10, 1)), reportAt("Late", local(2026, 12, 15, 23, 59)),
                reportAt("Early", local(2026, 12, 15, 8, 0)), reportAt("Now", local(2026, 12, 16, 8, 30))});
    auto model = makeModel();
    EXPECT_EQ(labels(*model),
              (QStringList{"# Today", "Now", "# Yesterday — December 15", "Late", "Early", "# Earlier", "Old"}));
    EXPECT_EQ(model->data(model->index(1), ReportRailModel::TimeTextRole).toString(), QStringLiteral("08:30"));
}

TEST_F(ReportRailModelTest, GroupsByTheDayOfTheSystemZoneWhereItIsNotTheUtcDay)
{
    // New Zealand in December is 13 hours ahead: 00:30 there is still the day before in UTC.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Pacific/Auckland");
    // The C library reads TZ again only when told to, so this has to follow each change of the
    // variable.
    tzset();
    const auto utc = [](int d, int h, int min) { return QDateTime(QDate(2026, 12, d), QTime(h, min), Qt::UTC); };
    now_ = utc(15, 20, 0); // 09:00 on the 16th there
    // 11:30 UTC is 00:30 on the 16th there, and 10:30 UTC is 23:30 on the 15th. Both are on the
    // 15th in UTC, so grouping by the UTC day would put them together.
    setReports({reportAt("After midnight there", utc(15, 11, 30)), reportAt("Before midnight there", utc(15, 10, 30))});
    auto model = makeModel();
    // Taken while the zone is still set; the comparison waits until the old zone is back.
    const QStringList rows = labels(*model);
    // A variable that was not set is removed again, not left behind as an empty one.
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
    EXPECT_EQ(rows,
              (QStringList{"# Today", "After midnight there", "# Yesterday — December 15", "Before midnight there"}));
}

TEST_F(ReportRailModelTest, TakesTextCountsAndSumsDurations)
{
    // The takes add up to 65 seconds, shown as 1 min 5 s. A report without takes shows the count
    // and no duration.
    setReports({reportAt("Three", local(2026, 12, 16, 8), {20s, 30s, 15s}), reportAt("None", local(2026, 12, 16, 7))});
    auto model = makeModel();
    EXPECT_EQ(model->rows()[1].takesText, QStringLiteral("3 takes · 1 min 5 s"));
    EXPECT_EQ(model->rows()[2].takesText, QStringLiteral("0 takes"));
}

TEST_F(ReportRailModelTest, FilteringKeepsRowsAndShowsTheEmptyTexts)
{
    auto model = makeModel();
    EXPECT_FALSE(model->anyReport());
    EXPECT_EQ(model->emptyText(), QStringLiteral("No reports yet."));

    setReports({reportAt("Cœur", local(2026, 12, 16, 8)), reportAt("Genou", local(2026, 12, 16, 7))});
    // Rebuilt by hand, so the checks need not wait for the store's change to arrive.
    model->rebuild();
    EXPECT_TRUE(model->anyReport());
    EXPECT_EQ(model->emptyText(), QString());

    // Rows that stay keep their place: only the other one is removed.
    int removed = 0;
    // Connected after the reports are in, so only what the filtering removes is counted. A reset
    // would lose the view's place and fails the test.
    QObject::connect(model.get(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    QObject::connect(model.get(), &QAbstractItemModel::modelReset, [] { ADD_FAILURE() << "the rail was reset"; });
    model->setQuery(QStringLiteral("COEUR"));
    EXPECT_EQ(labels(*model), (QStringList{"# Today", "Cœur"}));
    // Only Genou goes; the header stays because Cœur is still under it.
    EXPECT_EQ(removed, 1);

    model->setQuery(QStringLiteral("xyz"));
    // A header with no report left under it goes too, so the list is really empty. The text
    // differs from the one for a store without reports.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->emptyText(), QStringLiteral("No report matches."));

    model->setQuery(QString());
    EXPECT_EQ(labels(*model), (QStringList{"# Today", "Cœur", "Genou"}));
}

TEST_F(ReportRailModelTest, ActivityMarksFollowTheQueue)
{
    const auto running = reportAt("Running", local(2026, 12, 16, 8));
    const auto queued = reportAt("Queued", local(2026, 12, 16, 7));
    const auto idle = reportAt("Idle", local(2026, 12, 16, 6));
    setReports({running, queued, idle});
    auto model = makeModel();

    auto job = std::make_shared<core::PendingFormatting>(QStringLiteral("j1"), running, QStringLiteral("fr"),
                                                         core::ReportFormattingMode::local, false);
    auto waiting = std::make_shared<core::PendingFormatting>(QStringLiteral("j2"), queued, QStringLiteral("fr"),
                                                             core::ReportFormattingMode::local, false);
    state_.appendOperation(job);
    state_.appendOperation(waiting);
    // Both jobs are in the queue, and only this one is current. That is the difference between
    // working and queued in the marks below.
    state_.setCurrentOperation(job);
    // The first row leaving idle shows that the model has taken in the queue; the other marks are
    // then read without another wait.
    ASSERT_TRUE(
        parlavox::testing::waitUntil([&] { return model->rows()[1].activity != int(ReportRowActivity::idle); }));
    EXPECT_EQ(model->rows()[1].activity, int(ReportRowActivity::working));
    EXPECT_EQ(model->rows()[2].activity, int(ReportRowActivity::queued));
    EXPECT_EQ(model->rows()[3].activity, int(ReportRowActivity::idle));
}

TEST_F(ReportRailModelTest, TappingARowSelectsIt)
{
    const auto a = reportAt("A", local(2026, 12, 16, 8));
    const auto b = reportAt("B", local(2026, 12, 16, 7));
    setReports({a, b});
    auto model = makeModel();
    parlavox::testing::await(model->selectReportById(b->id));
    // The selection is an optional inside the loaded value, so it is checked before it is
    // dereferenced.
    ASSERT_TRUE(state_.selectedReport().value().has_value());
    EXPECT_EQ((*state_.selectedReport().value())->id, b->id);
    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return model->rows()[2].selected; }));
    EXPECT_FALSE(model->rows()[1].selected);

    // An id that is gone changes nothing.
    parlavox::testing::await(model->selectReportById(QStringLiteral("missing")));
    EXPECT_EQ((*state_.selectedReport().value())->id, b->id);
}

// The rail keeps what it worked out per report from one build to the next: after every kind of
// change of the store, its rows are those of a rail built afresh over the same store.
TEST_F(ReportRailModelTest, EachRebuildShowsWhatAFreshRailShows)
{
    // One report each for today, yesterday and earlier, so three headers are there from the start.
    const auto a = reportAt("Alpha", local(2026, 12, 16, 8));
    const auto b = reportAt("Beta", local(2026, 12, 15, 9));
    const auto c = reportAt("Gamma", local(2026, 11, 2));
    setReports({a, b, c});
    auto model = makeModel();
    // The fresh model has nothing kept from before, so a difference means that the old one used an
    // outdated result. It gets the same query, as the filter is part of what is compared.
    const auto expectSameAsFresh = [&](const char* why) {
        SCOPED_TRACE(why);
        model->rebuild();
        ReportRailModel fresh(state_, *translator_, [this] { return now_; });
        fresh.setQuery(model->query());
        fresh.rebuild();
        EXPECT_EQ(labels(*model), labels(fresh));
        // Stops before the loop when the sizes differ, as the loop indexes both lists.
        ASSERT_EQ(model->rows().size(), fresh.rows().size());
        for (size_t i = 0; i < fresh.rows().size(); ++i) EXPECT_EQ(model->rows()[i], fresh.rows()[i]) << i;
    };

    // The start fills the takes into the same objects and publishes the list again.
    for (auto duration : {20s, 45s})
        b->transcriptions.append(std::make_shared<core::Transcription>(
            QString(), QString(), duration, QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt));
    // The same pointers are published again, so the change can only be found by looking into the
    // report.
    setReports(*state_.reports().value());
    expectSameAsFresh("takes filled in place");

    a->title = QStringLiteral("Alpha renamed");
    setReports(*state_.reports().value());
    expectSameAsFresh("renamed in place");

    model->setQuery(QStringLiteral("renamed"));
    // Nothing is published this time; the rebuild alone has to see that the title no longer
    // matches the search, which leaves no rows.
    a->title = QStringLiteral("Alpha");
    expectSameAsFresh("renamed while a search runs");
    model->setQuery(QString());

    // Has the id of the first Beta, so it takes that one's place and moves from yesterday to this
    // month, 15 days back.
    const auto moved = reportAt("Beta", local(2026, 12, 1));
    state_.replaceReport(moved);
    expectSameAsFresh("replaced by an object of another day");

    setReports({reportAt("Delta", local(2026, 12, 16, 10)), moved, c});
    expectSameAsFresh("one added, one removed");

    // No report changes here, only the day: Delta, from the 16th, goes from today to this week.
    now_ = local(2026, 12, 18, 9, 0);
    expectSameAsFresh("two days later");

    // Texts kept from the English build have to be made again, headers included.
    translator_->setLocaleTag(QStringLiteral("de"));
    expectSameAsFresh("another language");
}
