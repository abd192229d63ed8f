// The executable on a session bus of its own, whose keychain is missing, locked, replaced while
// it runs, or holds a key that is not the database's. Nothing is dictated that could not be
// stored, the reason given is the real one, and the reports come back without a restart.
#include "app_journey.h"

#include "app/core/report.h"
#include "app/storage/database_key.h"
#include "storage/storage_test_support.h"
#include "support/fixed_key_store.h"
#include "support/pipe_source.h"
#include "support/private_session_bus.h"

using namespace parlavox;
using namespace parlavox::testing;

namespace {

// The reports of the database under `home`, opened with `key`.
QList<core::ReportPtr> reportsWithKey(const Home& home, FixedKeyStore& key)
{
    storage::DatabaseProvider provider(key, home.supportDir() + "/databases");
    storage::ReportRepository repository(provider);
    const QList<core::ReportPtr> reports = await(repository.loadAll());
    await(provider.close());
    return reports;
}

// A home whose setup is done, with the generated model, a hot key and no microphone.
void prepareHome(Home& home)
{
    home.installModel(QString());
    QSettings settings(home.configFile(), QSettings::IniFormat);
    settings.setValue(
        "app_config",
        settings.value("app_config").toString().replace("\"hasCompletedSetup\":false", "\"hasCompletedSetup\":true"));
}

// An earlier run left a report in the database under `home`, written with `key`.
void saveEarlierReport(const Home& home, FixedKeyStore& key)
{
    storage::DatabaseProvider provider(key, home.supportDir() + "/databases");
    storage::ReportRepository repository(provider);
    await(repository.saveReport(core::Report::newReport(QStringLiteral("Consultation d'hier"))));
    await(provider.close());
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Clicks the banner's retry (at the right end of the window's top row) until the application
// starts opening the report store again, then waits for the outcome.
bool retryFromBanner(AppRun& app, TestDesktop& desktop, unsigned long window)
{
    if (!waitUntil([&] {
            const QRect area = desktop.geometry(window);
            desktop.click(area.topLeft() + QPoint(area.width() - 35, 22));
            return app.saw("Opening the report store again.", 2000);
        }))
        return false;
    return waitUntil([&] {
        return app.all().contains("The report store is open")
            || app.all().contains("The report store is still unavailable");
    });
}

// Stores a database key in the bus's keyring as the application does; the tool's exit code.
int storeKeyInKeyring(const PrivateSessionBus& bus, const QString& key)
{
    return bus.run(
        "secret-tool",
        {"store", "--label=parlavox", "server", "parlavox", "user", storage::databaseKeyEntry, "type", "plaintext"},
        key.toUtf8());
}

} // namespace

// A keychain whose unlock prompt was cancelled is locked, not empty: the application says
// so, in its log and by the reason of its refusals, and does not speak of a missing key. When
// the Secret Service is then replaced by a new one (its daemon restarted, unlocked), the
// banner's retry asks it afresh and the reports open.
TEST(KeychainJourney, ALockedKeychainIsToldAsLockedAndRetryAsksAReplacedOneAfresh)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    Home home;
    prepareHome(home);
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FixedKeyStore key;
    key.key = storage::generateDatabaseKey();
    saveEarlierReport(home, key);
    ASSERT_TRUE(bus.startKeyring(home.dir.path()));
    ASSERT_EQ(storeKeyInKeyring(bus, key.key), 0);
    // Locked: the unlock prompt that the read brings up cannot be shown here, which ends it
    // as a cancel does.
    ASSERT_EQ(bus.run("dbus-send",
                      {"--bus=" + bus.address(), "--print-reply", "--dest=org.freedesktop.secrets",
                       "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                       "array:objpath:/org/freedesktop/secrets/collection/login"}),
              0);

    TestDesktop desktop;
    TestKeyboard keyboard;
    AppRun app(home, {}, bus.environment(home.environment()));
    ASSERT_TRUE(app.saw("Could not load stored reports: ")) << app.all().toStdString();
    EXPECT_TRUE(app.all().contains("The keychain did not give the database key: the keychain is locked"))
        << app.all().toStdString();
    EXPECT_FALSE(app.all().contains("has no database key")) << app.all().toStdString();
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
    ASSERT_TRUE(app.saw("Global hotkey registered")) << app.all().toStdString();
    pressGlobalHotkey(keyboard);
    ASSERT_TRUE(app.saw("Dictation refused: the report store is unavailable (app.error.database_keychain_unavailable)"))
        << app.all().toStdString();

    // Another daemon takes the Secret Service's name, its keyring unlocked.
    ASSERT_TRUE(bus.startKeyring(home.dir.path()));
    ASSERT_TRUE(retryFromBanner(app, desktop, window)) << app.all().toStdString();
    EXPECT_TRUE(app.all().contains("The report store is open: 1 report(s).")) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains("The session does not exist")) << app.all().toStdString();
    desktop.close(window);
    ASSERT_TRUE(app.finished()) << app.all().toStdString();
    EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains(key.key)) << "the key is never written out";
}

// A valid key that is not the database's, while a crash left a hot journal beside it, is told
// as the wrong key, as it is without the journal; both files stay as they were.
TEST(KeychainJourney, AWrongKeyOverAHotJournalIsToldAsTheWrongKey)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    Home home;
    prepareHome(home);
    const QString database = home.supportDir() + "/databases/parlavox.db";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    storage::testing::leaveHotJournal(database, storage::generateDatabaseKey());
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray file = bytesOf(database);
    const QByteArray journal = bytesOf(database + "-journal");
    ASSERT_FALSE(journal.isEmpty());
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ASSERT_TRUE(bus.startKeyring(home.dir.path()));
    ASSERT_EQ(storeKeyInKeyring(bus, storage::generateDatabaseKey()), 0);

    TestDesktop desktop;
    AppRun app(home, {}, bus.environment(home.environment()));
    ASSERT_TRUE(app.saw("Could not load stored reports: ")) << app.all().toStdString();
    EXPECT_TRUE(app.all().contains("The key in the keychain does not open the database")) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains("malformed")) << app.all().toStdString();
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
    desktop.close(window);
    ASSERT_TRUE(app.finished()) << app.all().toStdString();
    EXPECT_EQ(bytesOf(database), file);
    EXPECT_EQ(bytesOf(database + "-journal"), journal);
}

// Without a keychain, the physician can dictate nothing that would then be lost: the dashboard
// says why and refuses the dictation. Once a keychain answers on the session bus, the banner's
// retry opens the reports without a restart, and what is dictated then is stored with them.
TEST(KeychainJourney, NoDictationIsTakenWhileTheKeychainIsMissing)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    QTemporaryDir scratch;
    const QByteArray speech = makeSpeechPcm(scratch, "Le patient présente une douleur thoracique depuis hier soir.");
    PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    Home home;
    home.installModel(microphone.deviceId());
    {
        QSettings settings(home.configFile(), QSettings::IniFormat);
        settings.setValue("app_config",
                          settings.value("app_config")
                              .toString()
                              .replace("\"hasCompletedSetup\":false", "\"hasCompletedSetup\":true"));
    }
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());

    // An earlier run left a report, its key in the keychain of this home.
    FixedKeyStore key;
    key.key = storage::generateDatabaseKey();
    const core::ReportPtr earlier = core::Report::newReport(QStringLiteral("Consultation d'hier"));
    {
        storage::DatabaseProvider provider(key, home.supportDir() + "/databases");
        storage::ReportRepository repository(provider);
        await(repository.saveReport(earlier));
        await(provider.close());
    }
    const QString database = home.supportDir() + "/databases/parlavox.db";
    const auto bytes = [&] {
        QFile file(database);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(bus.startKeyring(home.dir.path()));
    ASSERT_EQ(storeKeyInKeyring(bus, key.key), 0);
    bus.stopKeyring();

    TestDesktop desktop;
    TestKeyboard keyboard;
    AppRun app(home, {}, bus.environment(home.environment()));
    ASSERT_TRUE(app.saw("Route: /dashboard/")) << app.all().toStdString();
    ASSERT_TRUE(app.saw("Could not load stored reports: ")) << app.all().toStdString();
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
    ASSERT_TRUE(app.saw("Global hotkey registered")) << app.all().toStdString();

    // A dictation asked for now is refused, before anything is recorded.
    pressGlobalHotkey(keyboard);
    ASSERT_TRUE(app.saw("Dictation refused: the report store is unavailable (app.error.database_keychain_unavailable)"))
        << app.all().toStdString();
    EXPECT_TRUE(takesInAudioCache().isEmpty());
    EXPECT_EQ(bytes(), before) << "the database is left as it was";

    // The keychain comes up; the banner's retry (at the right end of the window's top row)
    // opens the reports.
    ASSERT_TRUE(bus.startKeyring(home.dir.path()));
    ASSERT_TRUE(waitUntil([&] {
        const QRect area = desktop.geometry(window);
        desktop.click(area.topLeft() + QPoint(area.width() - 35, 22));
        return app.saw("Opening the report store again.", 2000);
    })) << app.all().toStdString();
    ASSERT_TRUE(app.saw("The report store is open: 1 report(s).")) << app.all().toStdString();

    // Dictated now, the take is stored.
    pressGlobalHotkey(keyboard);
    ASSERT_TRUE(waitUntil([&] { return !takesInAudioCache().isEmpty(); })) << app.all().toStdString();
    microphone.feed(speech);
    ASSERT_TRUE(waitUntil([&] { return !microphone.isFeeding(); })) << app.all().toStdString();
    pressGlobalHotkey(keyboard);
    ASSERT_TRUE(waitUntil([&] { return takesInAudioCache().isEmpty(); }, 120000)) << app.all().toStdString();
    desktop.close(window);
    ASSERT_TRUE(app.finished()) << app.all().toStdString();
    EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains("could not be saved")) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains(key.key)) << "the key is never written out";

    const QList<core::ReportPtr> stored = reportsWithKey(home, key);
    QStringList ids;
    QStringList texts;
    for (const core::ReportPtr& report : stored) {
        ids << report->id;
        for (const auto& take : report->transcriptions) texts << take->content;
    }
    EXPECT_TRUE(ids.contains(earlier->id)) << "the earlier report is kept";
    ASSERT_EQ(texts.size(), 1) << "the one dictation accepted is stored";
    EXPECT_FALSE(texts.first().trimmed().isEmpty());
}
