/*
 * Drives loadReports and reopenStore of a ReportsController and checks what they leave in
 * AppState: the list, its loading flag and the selected report. Reports are first written through
 * the service or the repository, then a controller is built on the same state and store and its
 * coroutine awaited. Tests that watch publications connect to reportsChanged before the load they
 * study, since an emission missed cannot be seen later. Where order matters, a report's id is its
 * time in milliseconds as text, so the expected id tells which report is meant.
 */
#include "storage/storage_test_support.h"

#include "app/application/app_state.h"
#include "app/storage/report_service.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/reports_controller.h"
#include "app/core/preferences_store.h"
#include "support/app_controller_parts.h"
#include "app/storage/database_error.h"
#include "app/storage/qt_keychain_store.h"
#include "app/storage/store_take_audio.h"

#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "support/async.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <new>

using namespace parlavox;
using namespace parlavox::application;
using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using parlavox::core::PreferencesStore;
using parlavox::testing::await;

TEST(ReportsController, LoadsReportsAndSelectsTheNewest)
{
    ProviderFixture f;
    ReportRepository repository(*f.provider);
    ReportService service(repository, &f.notices, takeAudioStore(repository));
    // The newest time is created second, so picking the first or the last created report would
    // give 1000 or 2000 and not the expected 3000.
    for (qint64 at : {1000, 3000, 2000}) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(at);
        auto report = std::make_shared<core::Report>(QString::number(at), QStringLiteral("r"), QString(), QString(),
                                                     QString(), time, time, time);
        await(service.create(report));
    }
    application::AppState state;
    PreferencesStore preferences;
    PrefsAppConfigRepository configRepository(preferences);
    parlavox::testing::AppControllerParts parts(state, configRepository, f.notices);
    ReportsController controller(state, *parts.controller, service, *f.provider);
    await(controller.loadReports());
    // Asserted, not expected, because value() is dereferenced on the next lines.
    ASSERT_TRUE(state.reports().hasValue());
    EXPECT_EQ(state.reports().value()->size(), 3);
    EXPECT_FALSE(state.reports().isLoading());
    ASSERT_TRUE(state.selectedReport().hasValue());
    EXPECT_EQ((*state.selectedReport().value())->id, QStringLiteral("3000"));

    // A selection that exists is kept.
    state.setSelectedReport(state.selectedReport().copyWith(state.reports().value()->last()));
    // The list runs from newest to oldest, so last() is report 1000. A second load that chose the
    // newest again would put 3000 back.
    await(controller.loadReports());
    EXPECT_EQ((*state.selectedReport().value())->id, QStringLiteral("1000"));
}

// The dashboard gets the reports (titles, texts) before their takes are read, still loading;
// then the same objects with their takes.
TEST(ReportsController, PublishesTheFirstScreenBeforeTheTakes)
{
    ProviderFixture f;
    ReportRepository repository(*f.provider);
    ReportService service(repository, &f.notices, takeAudioStore(repository));
    QStringList titles;
    for (qint64 at : {1000, 2000}) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(at);
        auto report = std::make_shared<core::Report>(QString::number(at), QStringLiteral("r%1").arg(at), QString(),
                                                     QStringLiteral("texte"), QString(), time, time, time);
        // The take ids t0 to t2 are the same in both reports. There is no create call either:
        // saving the text of a take also brings its report into the store, since the load below
        // finds both.
        for (int i = 0; i < 3; ++i) {
            auto take = std::make_shared<core::Transcription>(
                QStringLiteral("t%1").arg(i), QStringLiteral("t%1").arg(i), std::nullopt,
                QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt);
            report->addTranscription(take);
            await(repository.saveTranscriptionText(report, take));
        }
    }
    application::AppState state;
    // Holds counts and copies, not the reports. The second publication shows the same objects with
    // their takes added, so kept pointers would make the first one look as if it had takes too.
    struct Seen {
        bool loading;
        int reports;
        int takes;
        QString firstTitle;
    };
    QList<Seen> seen;
    // Without a receiver object the lambda runs inside the emission, so it sees the state exactly
    // as it was published.
    QObject::connect(&state, &application::AppState::reportsChanged, [&] {
        const auto reports = state.reports();
        if (!reports.hasValue()) return;
        int takes = 0;
        for (const auto& r : *reports.value()) takes += int(r->transcriptions.size());
        // first() must not be called on an empty list, hence the test before the title.
        seen.append({reports.isLoading(), int(reports.value()->size()), takes,
                     reports.value()->isEmpty() ? QString() : reports.value()->first()->title});
    });
    PreferencesStore preferences;
    PrefsAppConfigRepository configRepository(preferences);
    parlavox::testing::AppControllerParts parts(state, configRepository, f.notices);
    ReportsController controller(state, *parts.controller, service, *f.provider);
    await(controller.loadReports());
    // Exactly two publications: one with the titles, one with the takes. The indexes below rely on
    // this count.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).loading);
    EXPECT_EQ(seen.at(0).reports, 2);
    EXPECT_EQ(seen.at(0).takes, 0);
    EXPECT_EQ(seen.at(0).firstTitle, QStringLiteral("r2000"));
    EXPECT_FALSE(seen.at(1).loading);
    // Two reports with three takes each.
    EXPECT_EQ(seen.at(1).takes, 6);
    ASSERT_TRUE(state.selectedReport().hasValue());
    const auto selected = *state.selectedReport().value();
    EXPECT_EQ(selected->id, QStringLiteral("2000"));
    ASSERT_EQ(selected->transcriptions.size(), 3);
    // The takes come back in the order they were saved, so index 2 is the third one.
    EXPECT_EQ(selected->transcriptions.at(2)->content, QStringLiteral("t2"));
}

// The dashboard opens while the start is still reading the reports: it takes that load
// instead of reading everything again, and selects the newest report once the rows are there.
TEST(ReportsController, TakesTheLoadTheStartRuns)
{
    core::AppNotices notices;
    application::AppState state;
    PreferencesStore preferences;
    PrefsAppConfigRepository configRepository(preferences);
    parlavox::testing::AppControllerParts parts(state, configRepository, notices);
    for (qint64 at : {1000, 3000, 2000}) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(at);
        auto report = std::make_shared<core::Report>(QString::number(at), QStringLiteral("r"), QString(), QString(),
                                                     QString(), time, time, time);
        auto take = std::make_shared<core::Transcription>(QStringLiteral("t"), QStringLiteral("t"), std::nullopt,
                                                          QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt);
        report->addTranscription(take);
        await(parts.repository->saveTranscriptionText(report, take));
    }
    // Every report object the store has published, by id.
    QHash<QString, QSet<const core::Report*>> published;
    // Collects the address of each published object. A second read would build new objects, so an
    // id read twice ends with two addresses in its set. The addresses are only counted, not
    // followed.
    QObject::connect(&state, &application::AppState::reportsChanged, [&] {
        for (const auto& report : state.reports().value().value_or(QList<core::ReportPtr>()))
            published[report->id].insert(report.get());
    });

    // The dashboard mounts once the rows are shown, while the takes are still being read.
    ReportsController controller(state, *parts.controller, *parts.reports, *parts.provider);
    // Empty until the slot below starts the load. It then keeps the task until the test can await
    // it, and its having a value tells the test that the dashboard has mounted.
    std::optional<QCoro::Task<>> mounting;
    bool mounted = false;
    QObject::connect(&state, &application::AppState::reportsChanged, [&] {
        // Reacts to the first emission that has rows and is still loading. The flag is set before
        // loadReports is called, because that call may itself change the state and enter this slot
        // again while the optional is still empty.
        if (mounted || !state.reports().hasValue() || !state.reports().isLoading()) return;
        mounted = true;
        mounting.emplace(controller.loadReports());
    });
    // Not awaited: the test has to go on while the start is reading, to catch the controller's
    // load in the middle of it.
    core::startDetached(parts.controller->start(), QStringLiteral("the start"));
    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return mounting.has_value(); }));
    // Ends when the load that the controller joined has ended, so the checks below need no further
    // waiting for the start.
    await(std::move(*mounting));

    EXPECT_FALSE(state.reports().isLoading());
    ASSERT_EQ(state.reports().value()->size(), 3);
    for (const auto& report : *state.reports().value()) {
        EXPECT_EQ(report->transcriptions.size(), 1) << report->id.toStdString();
        // One address per id over all emissions: the rows and the takes were published on the same
        // object, and the controller did not read a second one.
        EXPECT_EQ(published.value(report->id).size(), 1) << report->id.toStdString() << " was read more than once";
    }
    ASSERT_TRUE(state.selectedReport().hasValue());
    EXPECT_EQ((*state.selectedReport().value())->id, QStringLiteral("3000"));
    // contains compares the shared pointers, so an equal copy of the report would fail here.
    EXPECT_TRUE(state.reports().value()->contains(*state.selectedReport().value())) << "one object per report";
}

// The keychain is locked when the start reads the reports: the dashboard opens on none and the
// store says why. Once it is unlocked, the retry reads the reports anew (the start's load is
// over, so loading again would only follow it) and the store is open; a later load of the
// dashboard follows that read instead of reading again.
TEST(ReportsController, RetryReadsTheReportsOnceTheKeychainIsUnlocked)
{
    core::AppNotices notices;
    application::AppState state;
    PreferencesStore preferences;
    PrefsAppConfigRepository configRepository(preferences);
    QtKeychainStore keychain(freshKeychainService());
    auto lockable = std::make_unique<LockableKeyStore>(keychain);
    // Taken before the unique_ptr is moved into the parts. The move hands over the ownership but
    // leaves the object where it is, so the test can still lock and unlock it.
    LockableKeyStore& keys = *lockable;
    parlavox::testing::AppControllerParts parts(state, configRepository, notices, {}, std::move(lockable));
    DatabaseProvider& provider = *parts.provider;
    // Copies the provider's status into the state at each change, which is where the checks on
    // reportStore() read it.
    QObject::connect(&provider, &DatabaseProvider::statusChanged, &state, [&] {
        state.setReportStore({provider.isAskingKeychain(), provider.openFailure()});
    });

    // An earlier run, its keychain unlocked, left a report.
    keys.locked = false;
    // newReport chooses the id itself, so later checks compare with earlier->id instead of a fixed
    // text.
    const core::ReportPtr earlier = core::Report::newReport(QStringLiteral("Consultation d'hier"));
    await(parts.reports->create(earlier));
    // Closes the store and lets it ask for the key again, as a new run would. The keychain is
    // locked only after the report is written and the database closed.
    await(provider.close());
    provider.askKeychainAgain();
    keys.locked = true;

    // Awaited to its end, unlike in the test above: the controller then finds a finished load, not
    // a running one it could join.
    await(parts.controller->start());
    EXPECT_TRUE(state.reports().value().value_or(QList<core::ReportPtr>{}).isEmpty());
    ASSERT_TRUE(state.reportStore().unavailable.has_value());
    EXPECT_EQ(state.reportStore().unavailable->code(), database_error::keychainUnavailable);
    ReportsController controller(state, *parts.controller, *parts.reports, provider);
    await(controller.loadReports());
    EXPECT_TRUE(state.reportStore().unavailable.has_value());

    keys.locked = false;
    // Unlocking the keychain changes nothing by itself; this call opens the store again and reads,
    // and the failure is gone when it returns.
    await(controller.reopenStore());
    EXPECT_FALSE(state.reportStore().unavailable.has_value());
    EXPECT_FALSE(state.reports().isLoading());
    ASSERT_EQ(state.reports().value().value_or(QList<core::ReportPtr>{}).size(), 1);
    EXPECT_EQ(state.reports().value()->first()->id, earlier->id);
    // A selection can have a value and still hold no report, so the pointer is checked before it
    // is dereferenced.
    ASSERT_TRUE(state.selectedReport().hasValue() && *state.selectedReport().value());
    EXPECT_EQ((*state.selectedReport().value())->id, earlier->id);

    int published = 0;
    // Connected after the reopening, so its emissions are not counted and any emission from here
    // on comes from the load below.
    QObject::connect(&state, &application::AppState::reportsChanged, [&] { ++published; });
    await(controller.loadReports());
    EXPECT_EQ(published, 0) << "the reports were read again";
}

// A controller that goes while it reads (the dashboard closed during the load) is never
// touched again: its memory, overwritten, stays as it was left; the load still ends.
TEST(ReportsController, AControllerGoneWhileItReadsIsNotTouchedAgain)
{
    // A busy machine may finish the read before the call returns: the case needs a read
    // still under way, so it is set up again until one is.
    bool caughtMidRead = false;
    // At most 50 attempts, so a machine that is always too fast ends in the failure at the bottom
    // and not in an endless loop. Everything is built anew each time because a finished load
    // cannot be caught again.
    for (int attempt = 0; attempt < 50 && !caughtMidRead; ++attempt) {
        ProviderFixture f;
        ReportRepository repository(*f.provider);
        ReportService service(repository, &f.notices, takeAudioStore(repository));
        await(service.create(core::Report::newReport(QStringLiteral("Consultation"))));
        application::AppState state;
        PreferencesStore preferences;
        PrefsAppConfigRepository configRepository(preferences);
        parlavox::testing::AppControllerParts parts(state, configRepository, f.notices);

        // The controller is built inside a buffer of the test's own. After its destructor has run,
        // the bytes still belong to the test and may be inspected, which memory given back to the
        // heap would not allow.
        alignas(ReportsController) std::array<unsigned char, sizeof(ReportsController)> memory{};
        auto* gone = new (memory.data()) ReportsController(state, *parts.controller, service, *f.provider);
        // Runs up to the first point where the coroutine has to wait. The task is kept in a
        // variable so that it stays alive while the controller goes.
        QCoro::Task<> loading = gone->loadReports();
        caughtMidRead = state.reports().isLoading();
        // Placement new has no matching delete, so the destructor is called by hand. The loading
        // flag was read just before, while the controller still existed.
        gone->~ReportsController();
        // A later write to a member would show as a changed byte, and a member used as a pointer
        // would lead to a meaningless address.
        memory.fill(0x5a);

        // The loading flag has to fall without the controller, or the list would stay loading. The
        // wait also keeps the state, the service and the repository alive until the read that uses
        // them is over.
        ASSERT_TRUE(parlavox::testing::waitUntil([&] { return !state.reports().isLoading(); }));
        EXPECT_EQ(state.reports().value().value_or(QList<core::ReportPtr>{}).size(), 1);
        EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](unsigned char byte) { return byte == 0x5a; }));
    }
    EXPECT_TRUE(caughtMidRead) << "no read was still under way when the controller went";
}
