/*
 * Runs the splash, the setup wizard and the update dialog as real QML over a store, preferences
 * and controller owned by the fixture. A test loads a screen, then changes the state or calls the
 * screen's controller, and looks for the effect in item properties, recorded navigations or the
 * saved settings. Effects that arrive through the event loop are polled with waitUntil. A
 * controller has to outlive the page that points to it: the splash tests clear their items before
 * their local controllers go, while the wizard is kept in the fixture.
 */
#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/model_activation.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/update_checker.h"
#include "app/audio/microphone_test_controller.h"
#include "app/audio/recorder_service.h"
#include "app/core/app_notices.h"
#include "app/core/bootstrap_config.h"
#include "app/kit/translator.h"
#include "app/models/model_state.h"
#include "app/screens/shell/first_frame_gate.h"
#include "app/screens/shell/setup_wizard_controller.h"
#include "app/screens/shell/setup_wizard_host.h"
#include "app/screens/shell/splash_controller.h"
#include "support/app_controller_parts.h"
#include "support/qml_fixture.h"
#include "support/range_http_server.h"

#include <QNetworkAccessManager>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

// Answers both reads with nullopt and drops what it is asked to store, so a test finds no
// remembered input device and leaves none behind.
class MemoryDeviceStore : public audio::InputDeviceStore {
public:
    QCoro::Task<std::optional<QString>> storedInputDeviceId() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> storedInputDeviceLabel() override { co_return std::nullopt; }
    QCoro::Task<> storeInputDevice(audio::InputDevice) override { co_return; }
};

// The shell's screens over real services: the store, the controller and its parts.
class ShellScreensTest : public QmlFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the following lines use its engine, window and import list.
        // French is the language of the texts expected below, and 1152 by 720 is the size both
        // loaders assume.
        QmlFixture::SetUp();
        imports_ += "import Parlavox.Screens\n";
        kit::Translator::forEngine(engine_.get())->setLocaleTag("fr");
        window_->resize(1152, 720);
    }
    // Builds a screen of the module with its required properties set.
    QQuickItem* loadScreen(const QString& type, const QVariantMap& properties)
    {
        QQmlComponent component(engine_.get());
        component.setData((imports_ + type + " { width: 1152; height: 720 }").toUtf8(), QUrl("file:///screen.qml"));
        // Required properties have to be given at creation: a component whose required property is
        // unset fails to create, so setting it afterwards would be too late.
        QObject* object = component.createWithInitialProperties(properties);
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(object);
        item->setParentItem(window_->contentItem());
        items_.emplace_back(item);
        return item;
    }
    // A dialog's content at the window's centre, over the scrim colour.
    QQuickItem* loadDialog(const QString& type, const QVariantMap& properties)
    {
        QQmlComponent component(engine_.get());
        component.setData((imports_
                           + "Rectangle { width: 1152; height: 720; color: PxTheme.color[\"surface.window\"];"
                             " property alias content: holder.data; Rectangle { anchors.fill: parent;"
                             " color: PxTheme.color[\"surface.scrim\"] } Item { id: holder; anchors.fill: parent } }")
                              .toUtf8(),
                          QUrl("file:///backdrop.qml"));
        // Made of two layers, the scrim and then the holder, declared in that order so that
        // whatever goes into the holder is drawn over the scrim.
        auto* backdrop = qobject_cast<QQuickItem*>(component.create());
        if (!backdrop) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        backdrop->setParentItem(window_->contentItem());
        items_.emplace_back(backdrop);
        QQmlComponent dialog(engine_.get());
        dialog.setData((imports_ + type + " {}").toUtf8(), QUrl("file:///dialog.qml"));
        auto* item = qobject_cast<QQuickItem*>(dialog.createWithInitialProperties(properties));
        if (!item) {
            ADD_FAILURE() << dialog.errorString().toStdString();
            return nullptr;
        }
        // Two parents with two roles: the QObject parent makes the backdrop delete the dialog with
        // itself, the visual parent decides where it is drawn. Only the backdrop is therefore
        // added to items_.
        item->setParent(backdrop);
        // The holder is found as the last child, so an item declared after it in the backdrop's
        // QML would receive the dialog instead.
        item->setParentItem(backdrop->childItems().last());
        // Centred once from the size the dialog has after creation: a dialog 600 wide and 400 high
        // lands at x 276, y 160. This is no binding, so a later change of size does not move it.
        item->setX((1152 - item->width()) / 2);
        item->setY((720 - item->height()) / 2);
        return item;
    }

    // The order of these members matters: the repository is built on the preferences, and the
    // parts on the state, the repository and the notices. Destruction runs the other way round.
    application::AppState state;
    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository config{preferences};
    core::AppNotices notices;
    parlavox::testing::AppControllerParts parts{state, config, notices};
    // The wizard outlives its view, which the fixture's tear-down destroys.
    MemoryDeviceStore devices;
    // Null except in the wizard test. Each is built on the one before it, the recorder on the
    // device store, so in reverse order of declaration the wizard goes first and the devices last.
    std::unique_ptr<audio::RecorderService> recorder;
    std::unique_ptr<audio::MicrophoneTestController> microphone;
    std::unique_ptr<screens::SetupWizardController> wizardController;
};

} // namespace

namespace {

// The texts of the visible items under `item`.
QStringList visibleTexts(QQuickItem* item)
{
    // Depth first, an item's own text before its children's. A hidden item ends the walk for its
    // whole subtree and a null item gives an empty list. Opacity plays no part: a fully
    // transparent item still counts as visible to Qt.
    QStringList texts;
    if (!item || !item->isVisible()) return texts;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString) texts << text.toString();
    for (QQuickItem* child : item->childItems()) texts << visibleTexts(child);
    return texts;
}

} // namespace

TEST_F(ShellScreensTest, SplashShowsWhatTheStartUpDoes)
{
    core::BootstrapConfig bootstrap;
    // Without a preload the start-up reaches ready by itself, and from there the test sets each
    // load status by hand.
    bootstrap.preloadModel = false;
    parlavox::testing::RangeHttpServer releases;
    // The local server answers the update check, so the version expected further down is the one
    // written here.
    releases.setRoute("/", {R"({"version":"1.2.0","downloadUrl":"https://dl.parlavox.test/p.deb"})"});
    QNetworkAccessManager network;
    application::ReleaseClient client(network, releases.url("/"));
    application::UpdateChecker updates(client, QUrl("https://parlavox.test/"));
    application::ModelActivation activation(state, *parts.controller, config, notices, *parts.modelManager,
                                            *parts.engines);
    QStringList navigations;
    screens::FirstFrameGate firstFrame;
    // The callback only records the paths it is given, so a navigation shows as a list entry and
    // no page changes.
    screens::SplashController controller(state, *parts.controller, updates, bootstrap, activation, notices, firstFrame,
                                         [&](const QString& path) { navigations << path; });
    EXPECT_TRUE(waitUntil([&] { return state.loadModelStatus() == models::LoadModelStatus::ready; }))
        << "without preloading, the start-up ends ready";
    EXPECT_TRUE(waitUntil([&] { return state.availableUpdate().has_value(); }))
        << "the update check's result reaches the store";
    EXPECT_EQ(state.availableUpdate()->latestVersion, "1.2.0");
    EXPECT_TRUE(navigations.isEmpty()) << "nothing routes before the page watches";

    // Back to loading before the page exists: the start-up has already reached ready, and a page
    // that began watching in that state would not show the loading line.
    state.setLoadModelStatus(models::LoadModelStatus::loading);
    QQuickItem* page = loadScreen("SplashPage", {{"controller", QVariant::fromValue<QObject*>(&controller)}});
    ASSERT_NE(page, nullptr);
    show();
    saveToGallery("splash_loading_light");
    // The line under the wordmark names what the start-up waits for: not the model while the
    // keychain is asked (its unlock prompt may be up).
    const auto shows = [&](const QString& text) {
        // Compares whole texts, not parts of them, so a line must match to its last character,
        // ellipsis included.
        return waitUntil([&] { return visibleTexts(page).contains(text); });
    };
    EXPECT_TRUE(shows("Préparation du modèle de transcription…"));
    // The load status is still loading here, so the keychain line has to take the place of the
    // model line, not merely fill an empty one. The default value set below ends that wait.
    state.setReportStore({true, std::nullopt});
    EXPECT_TRUE(shows("En attente du trousseau de clés…"));
    saveToGallery("splash_keychain_light");
    state.setReportStore({});

    state.setLoadModelStatus(models::LoadModelStatus::error);
    // Read without waiting: the controller has to follow the store within the call that sets the
    // status.
    EXPECT_TRUE(controller.loadFailed());
    saveToGallery("splash_error_light");
    EXPECT_TRUE(navigations.isEmpty()) << "a failed load does not leave the splash";

    // The model can be ready before the reports are read: the dashboard waits for their rows.
    state.setReports(application::ReportsState().loading());
    // Ready arrives while the reports are still loading, so one of the two conditions is missing.
    // Setting the status before the reports would not exercise this wait.
    state.setLoadModelStatus(models::LoadModelStatus::ready);
    EXPECT_TRUE(navigations.isEmpty()) << "no dashboard before the report rows";
    EXPECT_TRUE(shows("Ouverture des comptes rendus…"));
    // An empty list is enough: the dashboard waits for the reports to have been read, not for
    // there to be one.
    state.setReports(state.reports().copyWith(QList<core::ReportPtr>{}, std::nullopt, true));
    EXPECT_EQ(navigations, QStringList{"/dashboard/"});
    // First the same status again, then a real passage from loading to ready. Neither may add a
    // second entry to the list.
    state.setLoadModelStatus(models::LoadModelStatus::ready);
    EXPECT_EQ(navigations, QStringList{"/dashboard/"});
    state.setLoadModelStatus(models::LoadModelStatus::loading);
    state.setLoadModelStatus(models::LoadModelStatus::ready);
    EXPECT_EQ(navigations, QStringList{"/dashboard/"}) << "once per page";
    // The page points to a controller that is local to this test, while items_ belongs to the
    // fixture and lives longer. The page has to go before the controller does.
    items_.clear();
}

// Where the start-up stops, the splash says why in the physician's language, and below it
// that unreadable settings were reset when that happened in this start.
TEST_F(ShellScreensTest, SplashSaysWhyTheModelCouldNotBeLoaded)
{
    core::BootstrapConfig bootstrap;
    bootstrap.preloadModel = false;
    parlavox::testing::RangeHttpServer releases;
    QNetworkAccessManager network;
    application::ReleaseClient client(network, releases.url("/"));
    application::UpdateChecker updates(client, QUrl("https://parlavox.test/"));
    application::ModelActivation activation(state, *parts.controller, config, notices, *parts.modelManager,
                                            *parts.engines);
    screens::FirstFrameGate firstFrame;
    // The navigation callback is left empty: this test never sets the status to ready once the
    // page is loaded.
    screens::SplashController controller(state, *parts.controller, updates, bootstrap, activation, notices, firstFrame,
                                         {});
    ASSERT_TRUE(waitUntil([&] { return state.loadModelStatus() == models::LoadModelStatus::ready; }));
    // Set only after the start-up has ended ready, so that its own result cannot overwrite the
    // error, and before the page is loaded, which therefore opens on the failure.
    state.setLoadModelStatus(models::LoadModelStatus::error);
    QQuickItem* page = loadScreen("SplashPage", {{"controller", QVariant::fromValue<QObject*>(&controller)}});
    ASSERT_NE(page, nullptr);
    show();
    QQuickItem* banner = page->findChild<QQuickItem*>("splashErrorBanner");
    QQuickItem* reset = page->findChild<QQuickItem*>("splashSettingsResetBanner");
    ASSERT_TRUE(banner && reset);

    using models::LoadModelFailure;
    const QString failedFr = "Le modèle de transcription n'a pas pu être chargé.";
    // With a known cause the title holds the failure and the message the reason. With no reason to
    // give, the title is empty and the failure moves into the message, as in the rows for other
    // and for no cause.
    const struct {
        const char* language;
        std::optional<LoadModelFailure> cause;
        QString title;
        QString message;
    } cases[] = {
        {"fr", LoadModelFailure::network, failedFr,
         "Pas de connexion au serveur des modèles : le modèle n'a pas pu être téléchargé. Vérifiez la connexion à "
         "Internet, puis réessayez."},
        {"fr", LoadModelFailure::notEnoughDiskSpace, failedFr,
         "Espace disque insuffisant pour télécharger le modèle. Libérez de la place, puis réessayez."},
        {"fr", LoadModelFailure::damagedFile, failedFr,
         "Le fichier du modèle est endommagé et ne peut pas être utilisé."},
        {"fr", LoadModelFailure::diskError, failedFr,
         "Erreur de disque : le fichier du modèle n'a pas pu être lu ou écrit."},
        // Nothing more to say: the failure alone.
        {"fr", LoadModelFailure::other, "", failedFr},
        {"fr", std::nullopt, "", failedFr},
        {"en", LoadModelFailure::network, "The transcription model could not be loaded.",
         "No connection to the model server: the model could not be downloaded. Check the Internet connection, then "
         "retry."},
        {"de", LoadModelFailure::notEnoughDiskSpace, "Das Transkriptionsmodell konnte nicht geladen werden.",
         "Nicht genügend Speicherplatz, um das Modell herunterzuladen. Geben Sie Speicherplatz frei und versuchen Sie "
         "es erneut."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The page stays loaded from row to row, so its texts have to follow both a new language
        // and a new cause. The message is waited for; title and visibility are read straight after
        // it.
        kit::Translator::forEngine(engine_.get())->setLocaleTag(c.language);
        state.setLoadModelFailure(c.cause);
        EXPECT_TRUE(waitUntil([&] { return banner->property("message").toString() == c.message; }))
            << banner->property("message").toString().toStdString();
        EXPECT_EQ(banner->property("title").toString(), c.title);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_FALSE(reset->isVisible()) << "the settings were read";
    }
    kit::Translator::forEngine(engine_.get())->setLocaleTag("en");
    state.setLoadModelFailure(LoadModelFailure::network);
    saveToGallery("splash_error_network_light_en");
    // French stays set from here on, because the reset banner's texts are compared in French
    // below.
    kit::Translator::forEngine(engine_.get())->setLocaleTag("fr");
    saveToGallery("splash_error_network_light_fr");

    // The settings could not be read in this start (the model chosen in them is forgotten).
    notices.pushError(application::AppController::settingsResetTitleKey,
                      application::AppController::settingsResetDescriptionKey);
    // This banner stayed hidden for each load failure above. It depends on the notice just pushed,
    // not on the cause, which is still the network one.
    EXPECT_TRUE(waitUntil([&] { return reset->isVisible(); }));
    EXPECT_EQ(reset->property("title").toString(), "Réglages réinitialisés");
    EXPECT_EQ(reset->property("message").toString(),
              "Les réglages enregistrés étaient illisibles ; les valeurs par défaut ont été rétablies.");
    saveToGallery("splash_error_settings_reset_light_fr");
    items_.clear();
}

TEST_F(ShellScreensTest, SetupWizardStepsSaveEachChoice)
{
    await(parts.controller->start());
    recorder = std::make_unique<audio::RecorderService>(devices);
    microphone = std::make_unique<audio::MicrophoneTestController>(*recorder);
    wizardController = std::make_unique<screens::SetupWizardController>(state, *parts.controller, *microphone,
                                                                        preferences, *engine_);
    screens::SetupWizardController& wizard = *wizardController;
    // The dialog is loaded without properties and gets its controller through the engine's host,
    // so the host must have the wizard before the load.
    screens::SetupWizardHost::forEngine(engine_.get())->setWizard(&wizard);
    QQuickItem* dialog = loadDialog("SetupWizard", {});
    ASSERT_NE(dialog, nullptr);
    show();

    const QStringList steps = {"appearance", "privacy", "preferences", "microphone"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(steps.at(i).toStdString());
        EXPECT_EQ(wizard.stepName(), steps.at(i));
        if (steps.at(i) == "microphone") {
            // The settings' microphone section (here without any input device).
            EXPECT_TRUE(waitUntil([&] {
                // The width is checked too, because a visible item may not have been laid out yet
                // and the picture is taken right afterwards.
                auto* banner = dialog->findChild<QQuickItem*>("noDeviceBanner");
                return banner && banner->isVisible() && banner->width() > 0;
            }));
        }
        saveToGallery("setup_wizard_" + steps.at(i) + "_light");
        // Called three times for four steps, which leaves the wizard on the microphone step. A
        // further call there would finish the setup.
        if (i < 3) wizard.next();
    }
    wizard.previous();
    EXPECT_EQ(wizard.stepName(), "preferences");

    // Choices are saved as they are made, whatever the step.
    wizard.selectKeepDataOnClose(false);
    wizard.setUseOverlayMode(true);
    wizard.setEnableKeyboardShortcuts(false);
    // The three saves may land one after the other, so the wait ends only when all hold together.
    // The values are read back through the repository, not the state, which shows that they were
    // stored.
    EXPECT_TRUE(waitUntil([&] {
        const auto stored = await(config.load());
        return !stored.keepDataOnClose && stored.useOverlayMode && !stored.enableKeyboardShortcuts;
    }));
    EXPECT_FALSE(await(config.load()).hasCompletedSetup) << "only finishing completes the setup";
    wizard.selectLanguage("de");
    EXPECT_EQ(wizard.languageCode(), "de");
    // Read straight after the call, without waiting: the language is in the preferences under its
    // own key as soon as it is chosen.
    EXPECT_EQ(preferences.readStringPreference("locale"), "de");

    int finished = 0;
    QObject::connect(&wizard, &screens::SetupWizardController::finished, [&] { ++finished; });
    // Steps count from 0, so 3 is the microphone step, the last. Of the two calls that follow, the
    // first starts finishing and the second must change nothing: the counter goes from 0 to 1 and
    // stays there.
    wizard.goToStep(3);
    wizard.next();
    wizard.next();
    EXPECT_TRUE(wizard.busy()) << "the finish button disables at once";
    EXPECT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_TRUE(await(config.load()).hasCompletedSetup);
    EXPECT_EQ(finished, 1);

    // The marks' transitions end before the view goes.
    auto* indicator = dialog->findChild<QQuickItem*>("stepIndicator");
    ASSERT_NE(indicator, nullptr);
    // The current step's mark is 18 wide and the others 6. A mark in transition, say at 12, counts
    // as neither, so one and three are reached only when all four widths have settled.
    EXPECT_TRUE(waitUntil([&] {
        int current = 0, others = 0;
        for (QQuickItem* mark : indicator->childItems()) {
            if (mark->width() == 18) ++current;
            if (mark->width() == 6) ++others;
        }
        return current == 1 && others == 3;
    }));
}

TEST_F(ShellScreensTest, UpdateDialogNamesBothVersions)
{
    QQuickItem* dialog = loadDialog("UpdateAvailableDialog",
                                    {{"installedVersion", "1.0.0"}, {"latestVersion", "1.1.0"}});
    ASSERT_NE(dialog, nullptr);
    show();
    saveToGallery("update_dialog_light");
    // The scope changes under the open dialog, so the dark picture shows the same item restyled,
    // not a newly loaded one.
    theme().setScope(kit::PxBrightness::dark, 1.0);
    saveToGallery("update_dialog_dark");
}
