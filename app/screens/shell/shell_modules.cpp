/*
 * Builds what the splash, dashboard and settings pages work with from the services in the root
 * module, and hands it over as named properties through pageProperties(). The splash and settings
 * modules own their controllers as QObject children. The dashboard holds its own in unique
 * pointers, because they refer to one another through references and callbacks and have to be
 * built and torn down in a set order. Settings makes a new page state for each navigation and can
 * leave its objects alive for a moment after the module itself is gone.
 */
#include "shell_modules.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/model_activation.h"
#include "app/application/update_checker.h"
#include "app/core/app_notices.h"
#include "app/desktop/accessibility_actions.h"
#include "app/desktop/dictation_target_client.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/screens/settings/models_view_controller.h"
#include "app/screens/settings/settings_controller.h"
#include "app/screens/settings/settings_page_state.h"
#include "app_locale.h"
#include "app/core/async.h"
#include "app/application/dictation_controller.h"
#include "app/application/kept_takes.h"
#include "app/application/reports_controller.h"
#include "app/desktop/rich_clipboard_client.h"
#include "app/export/report_service_adapter.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/dashboard_page_state.h"
#include "app/screens/dashboard/dashboard_scaffold.h"
#include "app/screens/dashboard/kept_takes_offer.h"
#include "app/screens/dashboard/report_dialogs.h"
#include "app/speech/live_transcriber.h"
#include "app/storage/report_service.h"
#include "root_module.h"
#include "splash_controller.h"

#include <QDesktopServices>
#include <QJSEngine>
#include <QFile>
#include <QQmlEngine>

namespace parlavox::screens {

QUrl screenPage(const QString& fileName)
{
    // QFile takes the ":/qt/..." form and a URL the "qrc:/qt/..." form of the same path, so
    // "Foo.qml" is looked up as ":/qt/qml/Parlavox/Screens/Foo.qml" and returned with "qrc" in
    // front. A name that is not in the resources gives the empty page instead of a load error.
    const QString path = QStringLiteral(":/qt/qml/Parlavox/Screens/") + fileName;
    if (QFile::exists(path)) return QUrl(QStringLiteral("qrc") + path);
    return QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/ShellEmptyPage.qml"));
}

SplashModule::SplashModule(RootModule& root, QObject* parent) : PageModule(parent)
{
    AppRouter* router = &root.router();
    // The controller starts working inside its constructor, so the services and the navigation
    // callback have to be ready when it is created.
    controller_ = new SplashController(
        root.get<application::AppState>(), root.get<application::AppController>(),
        root.get<application::UpdateChecker>(), root.configModule().config(), root.get<application::ModelActivation>(),
        root.get<core::AppNotices>(), root.firstFrame(), [router](const QString& path) { router->navigateTo(path); },
        this);
}

QVariantMap SplashModule::pageProperties(const QVariant&)
{
    return {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(controller_)}};
}

DashboardModule::DashboardModule(RootModule& root, QObject* parent) : PageModule(parent), root_(root)
{
    auto& state = root.get<application::AppState>();
    auto& controller = root.get<application::AppController>();
    auto& reportService = root.get<storage::ReportService>();
    auto& notices = root.get<core::AppNotices>();
    auto& dictation = root.get<application::DictationController>();
    kit::Translator& translator = root.get<kit::Translator>();

    // Built before the editor and the page state, since both take a reference to it.
    exports_ = std::make_unique<exporting::ReportServiceAdapter>(
        [&reportService](QString takeId) { return reportService.readTakeAudio(std::move(takeId)); });
    clipboard_ = std::make_unique<desktop::RichClipboardClient>(root.get<engine::BinaryMessenger>());
    reports_ = std::make_unique<application::ReportsController>(state, controller, reportService,
                                                                root.get<storage::DatabaseProvider>());
    editor_ = std::make_unique<DashboardEditorController>(DashboardEditorController::Services{
        state, controller, reportService, root.get<audio::TakePlayer>(), root.get<audio::TakeAudioCache>(),
        DashboardDictation{[&dictation](QString language) { return dictation.toggleRecording(std::move(language)); },
                           [&dictation](QString language) { return dictation.stopAndTranscribe(std::move(language)); },
                           [&dictation]() { return dictation.cancel(); },
                           [&dictation](QStringList paths, QString language, core::ReportPtr report) {
                               return dictation.importAudioFiles(std::move(paths), std::move(language),
                                                                 std::move(report));
                           }},
        *exports_, root.get<speech::LiveTranscriber>(), notices});
    scaffold_ = std::make_unique<DashboardScaffold>(state, notices, translator);

    // The callbacks below outlive this constructor, so they capture pointers to the objects and
    // not the local variables. The objects belong to the root or to this module, and the
    // destructor's order keeps them alive long enough.
    AppRouter* router = &root.router();
    desktop::RichClipboardClient* clipboard = clipboard_.get();
    DashboardNoticeRow* noticeRow = scaffold_->notice();
    DashboardPageLinks links{[router](const QString& section) {
                                 // An empty section becomes an invalid QVariant, so the route gets
                                 // no argument; a named section is passed on as it is.
                                 router->pushRoute(RootModule::settingsPath,
                                                   section.isEmpty() ? QVariant() : QVariant(section));
                             },
                             [clipboard](QString text) { return clipboard->copyRichText(std::move(text)); }};
    pageState_ = std::make_unique<DashboardPageState>(
        state, notices, *reports_, *editor_, *exports_,
        [noticeRow](const QString& message, kit::PxBannerTone tone) {
            // The tone goes from one enum to the other by its number: the two enums have to keep
            // matching values, or a notice shows in the wrong tone.
            noticeRow->showNotice(message, DashboardNoticeRow::Tone(int(tone)));
        },
        showDesktopSaveDialog, std::move(links));

    DashboardPageState* page = pageState_.get();
    DashboardEditorController* editor = editor_.get();
    DashboardPageActions actions;
    actions.addReport = [&controller, &state, page](QString title) -> QCoro::Task<> {
        // Refused, with the reason, while the report store is unavailable.
        if (const std::optional<QString> refusal = state.newWorkRefusal()) {
            page->showError(*refusal);
            co_return;
        }
        // The captures live in the lambda object, not in the coroutine's frame. They are read only
        // before the wait, so it does not matter if the dialogs that hold this action go while the
        // report is being created. A capture needed after the wait would first have to be copied
        // into a local.
        auto creating = controller.createReport(std::move(title));
        co_await creating;
    };
    actions.toggleDictation = [page] { page->toggleDictation(); };
    actions.deleteTake = [editor](QString takeId) { return editor->deleteTake(std::move(takeId)); };
    actions.deleteReport = [editor](std::optional<QString> reportId) {
        return editor->deleteReport(std::move(reportId));
    };
    actions.exportReportArchive = [page] { page->requestExportReportArchive(); };
    actions.retranscribeSelectedReport = [page, editor] {
        // The action returns at once and the work goes on detached. The language is the one the
        // page has when the action is called.
        core::startDetached(editor->retranscribeSelectedReport(page->language()),
                            QStringLiteral("Retranscribing the report"));
    };
    // Adds up the files of the destinations that are marked ownReport and point to this report.
    // Destinations of 2 and 3 files for it, and one of 4 files without the mark, give 5; no match
    // gives 0.
    actions.keptTakesFor = [&keptTakes = root.get<application::KeptTakes>()](const QString& reportId) {
        qsizetype count = 0;
        for (const auto& destination : keptTakes.destinations()) {
            // The report can be null, so it is tested before its id is read.
            if (destination.ownReport && destination.report && destination.report->id == reportId)
                count += destination.files.size();
        }
        return count;
    };
    dialogs_ = std::make_unique<ReportDialogs>(state, translator, std::move(actions));
    ReportDialogs* dialogs = dialogs_.get();
    // Comes after the dialogs, because its confirmation callback goes through them.
    keptTakes_ = std::make_unique<KeptTakesOffer>(
        state, root.get<application::KeptTakes>(), notices, translator,
        [dialogs](QString title, QString description, QString confirmLabel) {
            return dialogs->confirmAction(std::move(title), std::move(description), std::move(confirmLabel));
        });
    KeptTakesOffer* keptTakes = keptTakes_.get();
    // The row exists since the scaffold was built, but the offer that words its notices needs the
    // dialogs, and their actions need the page state, which in turn reports through the row.
    // Setting the describer last closes this circle.
    noticeRow->setDescriber([keptTakes](const core::AppNotice& notice) { return keptTakes->describe(notice); },
                            keptTakes, &KeptTakesOffer::changed);

    // The page only borrows these: QML never takes them over.
    for (QObject* object : {static_cast<QObject*>(editor_.get()), static_cast<QObject*>(scaffold_.get()),
                            static_cast<QObject*>(pageState_.get()), static_cast<QObject*>(dialogs_.get()),
                            static_cast<QObject*>(keptTakes_.get())})
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

DashboardModule::~DashboardModule()
{
    // The objects hold plain pointers and references to one another, so the dispose calls run
    // while all of them still exist, and the deletions come only afterwards.
    pageState_->unmount();
    pageState_->dispose();
    editor_->dispose();
    scaffold_->dispose();
    reports_->dispose();
    keptTakes_->dispose();
    // The dialogs go first, since their actions point to the page state and the editor. The page
    // state follows, because it refers to the editor and reaches the scaffold's notice row through
    // its callback.
    dialogs_.reset();
    pageState_.reset();
    // The notice row words its notices through the offer: the offer goes after it.
    scaffold_.reset();
    keptTakes_.reset();
    // The last one reset by hand. The reports loader, the clipboard and the export adapter go as
    // members after this body, so the references to them hold up to here.
    editor_.reset();
}

QVariantMap DashboardModule::pageProperties(const QVariant&)
{
    return {{QStringLiteral("scaffold"), QVariant::fromValue<QObject*>(scaffold_.get())},
            {QStringLiteral("dialogs"), QVariant::fromValue<QObject*>(dialogs_.get())},
            {QStringLiteral("pageState"), QVariant::fromValue<QObject*>(pageState_.get())},
            {QStringLiteral("keptTakes"), QVariant::fromValue<QObject*>(keptTakes_.get())}};
}

SettingsModule::SettingsModule(RootModule& root, QObject* parent)
    : PageModule(parent), root_(root), settings_(new SettingsController(root.get<application::AppController>(), this)),
      models_(new ModelsViewController(
          root.get<application::AppState>(), root.get<application::AppController>(), root.get<models::ModelManager>(),
          [activation = &root.get<application::ModelActivation>()](models::ModelDescriptor descriptor) {
              // The callback captures the activation itself and not this module: the models
              // controller can outlive the module, as the destructor shows.
              return activation->activateModel(std::move(descriptor));
          },
          this)),
      accessibility_(new desktop::AccessibilityActions(root.get<desktop::DictationTargetClient>(), this))
{}

SettingsModule::~SettingsModule()
{
    // With no page state there is nothing that could still read the controllers, and they go as
    // ordinary children of the module.
    if (!page_) return;
    page_->dispose();
    QQuickItem* view = page_->view();
    if (!view) {
        // With no view left, the page state can go at once. It is deleted here because the
        // module's children are otherwise deleted in the order they were added, which would take
        // the controllers it refers to first.
        delete page_.data();
        return;
    }
    // The page's view can outlive the route by a moment (the stack deletes it later): what it
    // reads stays until the view is gone.
    QList<QObject*> kept{page_.data(), settings_, models_, accessibility_};
    for (QObject* object : kept) {
        // Without this, the module's QObject destructor would delete them as its children while
        // the view can still read them.
        object->setParent(nullptr);
        // An object without a parent can be claimed by the QML garbage collector, so the ownership
        // is stated.
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    }
    // The connection has no context object and copies the list, so it keeps working once the
    // module is gone. deleteLater puts the deletions off until the event loop runs again, after
    // the view's destructor has finished, with the page state ahead of the controllers it uses.
    connect(view, &QObject::destroyed, [kept] {
        for (QObject* object : kept) object->deleteLater();
    });
}

SettingsPageState* SettingsModule::pageState() const
{
    return page_.data();
}

QVariantMap SettingsModule::pageProperties(const QVariant& argument)
{
    // Locals for the callbacks below, which must not reach through this module: the page state
    // that keeps them can outlive it.
    QQmlEngine* engine = root_.engine();
    core::PreferencesStore* preferences = &root_.get<core::PreferencesStore>();
    AppRouter* router = &root_.router();
    SettingsServices services{root_.get<application::AppState>(),
                              root_.get<application::AppController>(),
                              *settings_,
                              *models_,
                              root_.get<desktop::GlobalHotkeyService>(),
                              *accessibility_,
                              [engine, preferences](QString code) {
                                  // The engine can be null; choosing a language then does nothing.
                                  if (engine) setAppLocale(*engine, *preferences, code);
                              },
                              [](QUrl url) { QDesktopServices::openUrl(url); },
                              application::ReleaseSettings::fromEnvironment().productWebPage,
                              engine};
    // One page state at a time: a second navigation deletes the first one's state before building
    // its own. On the first navigation the pointer is null and the delete has no effect.
    delete page_.data();
    page_ = new SettingsPageState(
        std::move(services), root_.get<audio::MicrophoneTestController>(), argument, [router] { router->pop(); }, this);
    return {{QStringLiteral("pageState"), QVariant::fromValue<QObject*>(page_.data())}};
}

} // namespace parlavox::screens
