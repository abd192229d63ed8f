/*
 * Checks how the application's configuration is loaded, changed and recovered, mostly against real
 * settings storage. Tests put raw text under the preference key, let the repository or the
 * controller work on it, and then compare the stored text, the reloaded record, the application
 * state and the notices. Recovery tests also go through several starts over one settings file,
 * where the order of loading and of building the controller matters. The last test swaps in a
 * repository that cannot save, to check what the state shows after a failure.
 */
#include "app/application/app_controller.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/core/preferences_store.h"
#include "app/application/prefs_app_config_repository.h"
#include "support/app_controller_parts.h"
#include "support/async.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>

using namespace parlavox::application;
using namespace parlavox::core;
using parlavox::testing::await;

namespace {

// The real preference store (QSettings in the test's private config folder), emptied per test.
class ConfigRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the backups of corrupt records as well as the record itself. The members,
        // including the controller, are already built when this runs.
        preferences.instance().clear();
        preferences.instance().sync();
    }

    QString stored(const QString& key = PrefsAppConfigRepository::preferenceKey)
    {
        // A missing key reads as an empty string.
        return preferences.readStringPreference(key).value_or(QString());
    }
    // Text that is not a JSON object gives an empty object here, so a lookup in it finds nothing.
    QJsonObject storedObject() { return QJsonDocument::fromJson(stored().toUtf8()).object(); }
    // Writes past the repository, so a test can plant old or broken text that the repository
    // itself would not write.
    void store(const QString& text) { preferences.instance().setValue(PrefsAppConfigRepository::preferenceKey, text); }

    // The order of these members matters: the repository needs the preferences, the parts need the
    // three members before them, and the controller reference needs the parts.
    PreferencesStore preferences;
    PrefsAppConfigRepository repository{preferences};
    AppState state;
    AppNotices notices;
    parlavox::testing::AppControllerParts parts{state, repository, notices};
    AppController& controller = *parts.controller;
};

} // namespace

TEST_F(ConfigRepositoryTest, FirstLoadStoresTheDefaults)
{
    const AppConfig first = await(repository.load());
    EXPECT_EQ(first, AppConfig::defaults());
    // Compares the exact text, so the order of the keys and the spacing count too.
    EXPECT_EQ(stored().toUtf8(), AppConfig::defaults().toJson().toJson());
    EXPECT_FALSE(storedObject().value("hasCompletedSetup").toBool());
    EXPECT_TRUE(storedObject().value("selectedModelIds").isObject());
    // The second load finds the record that the first one stored and must give the same values.
    EXPECT_EQ(await(repository.load()), first);
}

TEST_F(ConfigRepositoryTest, LegacyRecordIsRewrittenInTheCurrentFormByTheNextSetter)
{
    store(R"({"enableLLMFormatting":false,"theme":"dark","keepDataOnClose":false,)"
          R"("selectedModelIds":{ "instruct" : "q", "transcription":"t"}})");
    const AppConfig legacy = await(repository.load());
    // The old record has no such key. It loads as completed, whereas the defaults of a first start
    // say not completed.
    EXPECT_TRUE(legacy.hasCompletedSetup);
    // The old switch, set to false, is carried over as the mode "off".
    EXPECT_EQ(legacy.reportFormattingMode, ReportFormattingMode::off);
    EXPECT_EQ(legacy.theme, ParlavoxTheme::dark);

    await(controller.setConfigField(&AppConfig::askTitleOnCreate, false));
    // Checked on the raw text, because a parsed object would not show the stored order. The spaces
    // of the old record are gone, which shows that the text was written anew.
    EXPECT_TRUE(stored().startsWith(R"({"selectedModelIds":{"instruct":"q","transcription":"t"},)"))
        << "the chosen models keep their stored order: " << stored().toStdString();
    const QJsonObject rewritten = storedObject();
    // The old record had four keys; the setter writes the full record, not just the field it
    // changed.
    EXPECT_EQ(rewritten.size(), 35);
    EXPECT_FALSE(rewritten.contains("enableLLMFormatting"));
    EXPECT_EQ(rewritten.value("hasCompletedSetup"), true);
    EXPECT_EQ(rewritten.value("reportFormattingMode"), "off");
    EXPECT_EQ(rewritten.value("keepDataOnClose"), false);
    EXPECT_EQ(rewritten.value("askTitleOnCreate"), false);
}

TEST_F(ConfigRepositoryTest, SettersEachPersistTheirChange)
{
    await(controller.setConfigField(&AppConfig::theme, ParlavoxTheme::dark));
    await(controller.setConfigField(&AppConfig::interfaceSize, InterfaceSize::compact));
    // The first change must survive the second save, and both must reach the storage as well as
    // the state.
    EXPECT_EQ(storedObject().value("theme"), "dark");
    EXPECT_EQ(storedObject().value("interfaceSize"), "compact");
    EXPECT_EQ(state.theme(), ParlavoxTheme::dark);
    EXPECT_EQ(state.interfaceSize(), InterfaceSize::compact);

    // Started together, without waiting in between: neither change is lost.
    auto a = controller.setConfigField(&AppConfig::showShortcutHints, false);
    auto b = controller.setConfigField(&AppConfig::keepDataOnClose, false);
    auto c = controller.setConfigField(&AppConfig::dictationDeliveryMode, DictationDeliveryMode::keystrokes);
    // The order of waiting does not matter here: the three changes are already under way. If one
    // saved a record read before another's change, that change would be missing from the reload
    // below.
    await(std::move(a));
    await(std::move(b));
    await(std::move(c));
    const AppConfig after = await(repository.load());
    EXPECT_FALSE(after.showShortcutHints);
    EXPECT_FALSE(after.keepDataOnClose);
    EXPECT_EQ(after.dictationDeliveryMode, DictationDeliveryMode::keystrokes);
    EXPECT_EQ(after.theme, ParlavoxTheme::dark);
    // The state and the storage must agree once the changes are done.
    EXPECT_EQ(*state.appConfig().value(), after);
}

TEST_F(ConfigRepositoryTest, HotkeySetterLeavesTheOmittedField)
{
    const HotkeyChord chord{75, true, false, true, false};
    await(controller.setGlobalHotkey(true, chord));
    // An empty optional means "leave this field alone": here the hotkey is switched off and its
    // chord stays. The call further down does the reverse, changing the chord while the hotkey
    // stays off.
    await(controller.setGlobalHotkey(false, std::nullopt));
    AppConfig config = await(repository.load());
    EXPECT_FALSE(config.enableGlobalHotkey);
    EXPECT_EQ(config.globalHotkey, chord);
    await(controller.setGlobalHotkey(std::nullopt, HotkeyChord::defaultChord));
    config = await(repository.load());
    EXPECT_FALSE(config.enableGlobalHotkey);
    EXPECT_EQ(config.globalHotkey, HotkeyChord::defaultChord);
}

TEST_F(ConfigRepositoryTest, FormattingModeChangeBringsBackTheDegradedNotice)
{
    store(R"({"reportFormattingMode":"local","hasDismissedFormattingDegradedNotice":true})");
    // Changes an unrelated field first. The last check of this test uses it to show that a mode
    // change keeps the other settings.
    await(controller.setConfigField(&AppConfig::enableLexiconCorrection, false));
    // Setting the mode that is already stored is no change, so the dismissed notice stays
    // dismissed.
    await(controller.setReportFormattingMode(ReportFormattingMode::local));
    EXPECT_TRUE(await(repository.load()).hasDismissedFormattingDegradedNotice) << "same mode";
    await(controller.setReportFormattingMode(ReportFormattingMode::ai));
    const AppConfig config = await(repository.load());
    // Going from local to ai clears the flag, so the notice can appear again.
    EXPECT_FALSE(config.hasDismissedFormattingDegradedNotice);
    EXPECT_FALSE(config.enableLexiconCorrection);
}

TEST_F(ConfigRepositoryTest, SaveShowsLoadingWithThePreviousRecord)
{
    AppConfig previous;
    previous.theme = ParlavoxTheme::dark;
    // Seeds the state directly; nothing is stored, so the dark theme seen below can come only from
    // the state.
    state.setAppConfig(state.appConfig().loaded(previous));
    QList<ConfigState> seen;
    // The returned object keeps the subscription alive; were it dropped, no changes would be
    // recorded.
    auto notifier = state.appConfigBindable().addNotifier([&] { seen << state.appConfig(); });
    await(controller.setConfigField(&AppConfig::theme, ParlavoxTheme::system));
    // Exactly two changes are expected: loading, which still carries the old value, and then
    // loaded with the new one. The assertion stops the test before it reads entries that do not
    // exist.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].isLoading());
    EXPECT_EQ(seen[0].value()->theme, ParlavoxTheme::dark);
    EXPECT_FALSE(seen[1].isLoading());
    EXPECT_FALSE(seen[1].error());
    EXPECT_EQ(seen[1].value()->theme, ParlavoxTheme::system);
}

TEST_F(ConfigRepositoryTest, CorruptRecordIsKeptAsideAndSettingsWorkAgain)
{
    struct Case {
        const char* why;
        const char* text;
    };
    // The record can fail at three stages: the text breaks off, the JSON is an array, or a single
    // value is not accepted. In the last case the whole record is set aside, although its other
    // field is well formed.
    const Case cases[] = {{"not JSON", "{\"theme\":"},
                          {"not an object", "[1,2]"},
                          {"rejected value", R"({"theme":"blue","useOverlayMode":true})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Needed between the cases: a backup left by the case before would send the next one to a
        // different key.
        SetUp();
        // The notices are not emptied between the cases, so the check below counts from here.
        const qsizetype noticesBefore = notices.notices().size();
        store(QString::fromUtf8(c.text));
        // No load comes first: the setter itself has to cope with the corrupt record, back it up
        // and still store its change.
        await(controller.setConfigField(&AppConfig::theme, ParlavoxTheme::dark));
        EXPECT_EQ(stored(PrefsAppConfigRepository::corruptBackupKey), QString::fromUtf8(c.text));
        EXPECT_EQ(storedObject().value("theme"), "dark");
        EXPECT_EQ(state.theme(), ParlavoxTheme::dark);
        ASSERT_EQ(notices.notices().size(), noticesBefore + 1);
        EXPECT_EQ(notices.latest()->titleKey, AppController::settingsResetTitleKey);
        EXPECT_EQ(notices.latest()->tone, AppNoticeTone::error);
    }

    // A second corruption does not overwrite the first backup.
    store(QStringLiteral("garbage"));
    // The settings are not cleared here, so the backup of the third case is still in place and the
    // new one gets the suffix "_2".
    await(repository.load());
    EXPECT_EQ(stored(PrefsAppConfigRepository::corruptBackupKey), QString::fromUtf8(cases[2].text));
    EXPECT_EQ(stored(PrefsAppConfigRepository::corruptBackupKey + "_2"), u"garbage");
}

TEST(ConfigRepositoryRecoveryTest, NoticeWaitsForAHandler)
{
    PreferencesStore preferences;
    preferences.instance().setValue(PrefsAppConfigRepository::preferenceKey, QStringLiteral("{"));
    PrefsAppConfigRepository repository(preferences);
    // The load has to come before the controller parts are built. The reset then happens while
    // nobody listens, and the notice must appear once the parts exist.
    EXPECT_EQ(await(repository.load()), AppConfig::defaults());
    AppState state;
    AppNotices notices;
    parlavox::testing::AppControllerParts parts(state, repository, notices);
    EXPECT_EQ(notices.notices().size(), 1);
    // The settings outlast this test, so they are emptied for the tests that follow.
    preferences.instance().clear();
}

namespace {

// One start of the application over the settings file: its preferences, repository and
// controller.
struct SettingsStart {
    PreferencesStore preferences;
    PrefsAppConfigRepository repository{preferences};
    AppState state;
    AppNotices notices;
    parlavox::testing::AppControllerParts parts{state, repository, notices};

    qsizetype resetNotices() const
    {
        // Held in a local, so that both iterators belong to the same list. Notices with other
        // titles are not counted.
        const QList<AppNotice> all = notices.notices();
        return std::count_if(all.begin(), all.end(),
                             [](const AppNotice& n) { return n.titleKey == AppController::settingsResetTitleKey; });
    }
};

} // namespace

// A settings file that cannot be read at all is no first start: it is moved aside, the
// defaults go into a file that can be read and written again, and the reset is told once. A
// start without any settings file is a first start: nothing to tell.
TEST(ConfigRepositoryRecoveryTest, UnreadableSettingsFileIsMovedAsideAndToldOnce)
{
    const QString file = QSettings().fileName();
    const QByteArray garbage("\x00\xff[[[ garbage\n=\n\x7f\x01", 20);
    // Makes sure that the first start finds no settings file.
    QFile::remove(file);
    {
        // Each start has its own block, so its settings object is destroyed, and its pending
        // changes are written, before the next step touches the file.
        SettingsStart first;
        EXPECT_EQ(await(first.repository.load()), AppConfig::defaults());
        EXPECT_EQ(first.preferences.unreadableFile(), std::nullopt);
        EXPECT_EQ(first.resetNotices(), 0) << "a first start";
    }
    {
        // The file is closed at the end of this block, so the garbage is on disk before the next
        // start opens it.
        QFile writing(file);
        ASSERT_TRUE(writing.open(QIODevice::WriteOnly));
        writing.write(garbage);
    }
    // Declared outside the blocks because the file moved aside is removed at the end of the test.
    QString kept;
    {
        SettingsStart unreadable;
        EXPECT_EQ(await(unreadable.repository.load()), AppConfig::defaults());
        // Loads a second time to show that the reset is not reported again.
        EXPECT_EQ(await(unreadable.repository.load()), AppConfig::defaults());
        EXPECT_EQ(unreadable.resetNotices(), 1);
        kept = unreadable.preferences.unreadableFile().value_or(QString());
        ASSERT_FALSE(kept.isEmpty());
        QFile aside(kept);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // The old content must be kept byte for byte, not merely noted as lost.
        EXPECT_EQ(aside.readAll(), garbage);
        // A save after the recovery proves that the replacement file can be written; the next
        // start then proves that it can be read.
        await(unreadable.parts.controller->setConfigField(&AppConfig::theme, ParlavoxTheme::dark));
        EXPECT_FALSE(unreadable.state.appConfig().error()) << "the settings are written again";
        EXPECT_EQ(unreadable.resetNotices(), 1) << "told once";
    }
    {
        SettingsStart next;
        EXPECT_EQ(await(next.repository.load()).theme, ParlavoxTheme::dark) << "the next start reads what was written";
        // The recovery is over: a later start finds a readable file and has nothing to report.
        EXPECT_EQ(next.resetNotices(), 0);
        next.preferences.instance().clear();
    }
    QFile::remove(kept);
}

namespace {

// A repository whose writes fail, for the controller's error handling.
class FailingWrites : public AppConfigRepository {
public:
    QCoro::Task<AppConfig> load() override { co_return stored; }
    QCoro::Task<AppConfig> save(AppConfig) override
    {
        throw std::runtime_error("disk full");
        // Never reached, but it makes the function a coroutine. The exception is therefore stored
        // in the task and appears when the caller awaits it, not at the call itself.
        co_return stored;
    }
    AppConfig stored;
};

} // namespace

TEST(AppControllerConfigTest, FailedWriteKeepsThePreviousRecordAndShowsTheError)
{
    FailingWrites repository;
    AppState state;
    AppNotices notices;
    parlavox::testing::AppControllerParts parts(state, repository, notices);
    AppController& controller = *parts.controller;
    AppConfig previous;
    previous.theme = ParlavoxTheme::dark;
    // The repository still holds the defaults, so the dark theme expected below shows that the
    // state went back to its own previous record.
    state.setAppConfig(state.appConfig().loaded(previous));

    await(controller.setConfigField(&AppConfig::theme, ParlavoxTheme::light)); // completes: the failure is absorbed
    EXPECT_EQ(state.theme(), ParlavoxTheme::dark);
    // The error is kept next to the old value. Its text is that of the exception, and loading must
    // have ended, or the settings would seem to be saving forever.
    ASSERT_TRUE(state.appConfig().error());
    EXPECT_EQ(state.appConfig().error()->error(), u"disk full");
    EXPECT_FALSE(state.appConfig().isLoading());
}
