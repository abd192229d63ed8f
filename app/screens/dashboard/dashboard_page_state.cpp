/*
 * Carries out the dashboard's actions while a view is mounted: exporting a report, saving a take's
 * audio, dictation, copying, opening settings and retrying the store. The plain methods start a
 * coroutine detached or pass the call on to the editor, the reports controller or an optional
 * link. The longer flows check again after each wait that the view is still mounted and the
 * selection still fits, and then report the result through the notice sink.
 */
#include "app/screens/dashboard/dashboard_page_state.h"

#include "app/application/app_state.h"
#include "app/application/reports_controller.h"
#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "app/export/export_names.h"
#include "app/export/report_service_adapter.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/settings/settings_section.h"

#include <QDir>

namespace parlavox::screens {

DashboardPageState::DashboardPageState(application::AppState& appState, core::AppNotices& notices,
                                       application::ReportsController& reports, DashboardEditorController& editor,
                                       exporting::ReportServiceAdapter& exports, NoticeSink showNotice,
                                       SaveFileDialog saveDialog, DashboardPageLinks links, QObject* parent)
    : QObject(parent), appState_(appState), notices_(notices), reports_(reports), editor_(editor), exports_(exports),
      showNotice_(std::move(showNotice)), saveDialog_(std::move(saveDialog)), links_(std::move(links))
{
    // The record button of the dictate panel and the shortcut alike.
    connect(&editor_, &DashboardEditorController::dictationFailed, this, [this](const QString& errorKey) {
        // The signal can arrive with no view mounted, and then the error is not shown.
        if (isMounted()) showError(errorKey);
    });
}

DashboardPageState::~DashboardPageState()
{
    dispose();
}

void DashboardPageState::mount(QQuickItem* view)
{
    view_ = view;
    emit mountedChanged();
    // The reports are loaded once per object, on the first mount with a real view; a null view
    // leaves started_ false, so a later mount still loads them.
    if (started_ || !view) return;
    started_ = true;
    core::startDetached(reports_.loadReports(), QStringLiteral("Loading the reports"));
}

void DashboardPageState::unmount()
{
    // A second call finds no view and does nothing, so mountedChanged is not emitted twice.
    if (view_.isNull()) return;
    // Cleared before dispose() and the signal, so that whatever they run already finds no view.
    view_.clear();
    dispose();
    emit mountedChanged();
}

QString DashboardPageState::language() const
{
    // The view is the context for the language while there is one; otherwise this object stands
    // in.
    return kit::currentLanguageCode(view_ ? static_cast<const QObject*>(view_.data()) : this);
}

QString DashboardPageState::tr(const QString& key, const QVariantMap& named) const
{
    return kit::translate(view_ ? static_cast<const QObject*>(view_.data()) : this, key, named);
}

void DashboardPageState::showNotice(const QString& message, kit::PxBannerTone tone) const
{
    // The sink may be empty, and then the notice is dropped.
    if (showNotice_) showNotice_(message, tone);
}

void DashboardPageState::showError(const QString& key) const
{
    showNotice(tr(key), kit::PxBannerTone::Error);
}

// Asks for a path, writes the selected report as a zip archive and tells the user how many takes
// went in. Without a report or a view it ends before the dialog opens.
QCoro::Task<> DashboardPageState::exportReportArchive()
{
    const core::ReportPtr report = editor_.selectedReport();
    if (!report || !isMounted()) co_return;
    auto asking = saveDialog_(tr(QStringLiteral("recordExportDialogTitle")),
                              exporting::proposedArchiveName(report.get()), {QStringLiteral("zip")});
    const std::optional<QString> path = co_await core::whileAlive(this, asking);
    // No path means that no file was chosen, which ends the flow without a notice.
    if (!path || !isMounted()) co_return;
    // The report the user chose a file for, unless it was deleted meanwhile: never another one.
    const core::ReportPtr current = editor_.selectedReport();
    // Compares ids, not pointers: a report object replaced during the dialog still counts as the
    // same report, and its current content is what gets written.
    if (!current || current->id != report->id) co_return;
    exporting::ExportArchiveSummary summary;
    try {
        auto writing = exports_.writeReportArchive(*path, current);
        // whileAlive ties the wait to this object, because the code after it uses members.
        summary = co_await core::whileAlive(this, writing);
    } catch (...) {
        // Logged by the writer; the user hears that nothing was saved, and why when the disk is full.
        if (isMounted()) showNotice(exportFailureText(std::current_exception()), kit::PxBannerTone::Error);
        co_return;
    }
    if (!isMounted() || !editor_.selectedReport()) co_return;
    // With 3 written and 2 missing the user gets a warning naming both numbers; with 0 missing, a
    // plain confirmation naming 3.
    if (summary.missing != 0) {
        showNotice(tr(QStringLiteral("notificationExportPartialDescription"),
                      {{QStringLiteral("count"), QString::number(summary.written)},
                       {QStringLiteral("missing"), QString::number(summary.missing)}}),
                   kit::PxBannerTone::Warning);
    } else {
        showNotice(tr(QStringLiteral("notificationExportSuccessDescription"),
                      {{QStringLiteral("count"), QString::number(summary.written)}}),
                   kit::PxBannerTone::Info);
    }
}

// Saves one take of the selected report as a wav file. It has three outcomes after the dialog:
// saved, no audio found, or a failure that was thrown.
QCoro::Task<> DashboardPageState::downloadTakeAudio(QString takeId)
{
    if (!isMounted()) co_return;
    const core::ReportPtr report = editor_.selectedReport();
    const QList<core::TranscriptionPtr> takes = editor_.currentReportTakes();
    int position = 0;
    while (position < takes.size() && takes[position]->id != takeId) ++position;
    // The search ran off the end, so the id is not a take of the selected report; an empty list
    // ends here too.
    if (position == takes.size()) co_return;
    // The position counts from zero: the second of three takes passes 1 and 3.
    auto asking = saveDialog_(tr(QStringLiteral("recordTakeDownloadAudio")),
                              exporting::proposedTakeAudioName(report.get(), position, int(takes.size())),
                              {QStringLiteral("wav")});
    const std::optional<QString> path = co_await core::whileAlive(this, asking);
    if (!path || !isMounted()) co_return;
    if (editor_.selectedReport() != report) co_return;
    bool written = false;
    try {
        auto writing = editor_.saveTakeAudio(takeId, *path);
        written = co_await core::whileAlive(this, writing);
    } catch (...) {
        // Logged here, unlike in the archive export, where the writer does it.
        core::AppLogger::instance().error(QStringLiteral("Could not save the take's audio: ")
                                          + core::failureText(std::current_exception()));
        if (isMounted()) showNotice(exportFailureText(std::current_exception()), kit::PxBannerTone::Error);
        co_return;
    }
    if (!isMounted()) co_return;
    // A false result is not an exception: it gives a warning that the audio is missing, not an
    // export error.
    if (written) {
        showNotice(tr(QStringLiteral("notificationExportAudioSuccessDescription")), kit::PxBannerTone::Info);
    } else {
        showNotice(tr(QStringLiteral("recordTakeAudioMissing")), kit::PxBannerTone::Warning);
    }
}

// Rethrows the stored exception to choose the text by its type. Only an ExportException that names
// a full folder gets the disk message; one without a folder, and other types, fall through to the
// general text.
QString DashboardPageState::exportFailureText(std::exception_ptr failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const exporting::ExportException& e) {
        if (e.fullFolder()) {
            return tr(QStringLiteral("notificationExportDiskFullDescription"),
                      {{QStringLiteral("folder"), QDir::toNativeSeparators(*e.fullFolder())}});
        }
    } catch (...) {
    }
    return tr(QStringLiteral("notificationExportErrorDescription"));
}

void DashboardPageState::requestExportReportArchive()
{
    // Returns at once; the flow runs on by itself, and the label names it.
    core::startDetached(exportReportArchive(), QStringLiteral("Exporting the report"));
}

void DashboardPageState::requestDownloadTakeAudio(const QString& takeId)
{
    core::startDetached(downloadTakeAudio(takeId), QStringLiteral("Saving a take's audio"));
}

QCoro::Task<> DashboardPageState::toggleDictationFlow()
{
    // A failure comes back as the editor's dictationFailed.
    auto toggling = editor_.toggleDictation(language());
    // The returned key is dropped on purpose: showing it here as well would tell the user about
    // the same failure twice.
    co_await toggling;
}

void DashboardPageState::toggleDictation()
{
    core::startDetached(toggleDictationFlow(), QStringLiteral("Toggling dictation"));
}

void DashboardPageState::transcribeTake()
{
    // The language is read now, when the action is asked for, not when the transcription ends.
    core::startDetached(editor_.transcribePendingTake(language()), QStringLiteral("Transcribing the take"));
}

void DashboardPageState::layOutReport()
{
    editor_.formatSelectedReport(language());
}

void DashboardPageState::copyNote()
{
    // The link is optional, and without a selected report there is nothing to copy.
    if (!links_.copyRich || !editor_.hasSelectedReport()) return;
    // Copies the text of the tab shown at this moment.
    core::startDetached(links_.copyRich(editor_.textFor(editor_.currentMode())), QStringLiteral("Copying the report"));
}

void DashboardPageState::openSettings(const QString& section)
{
    if (links_.openSettings) links_.openSettings(section);
}

void DashboardPageState::openFormattingSettings()
{
    openSettings(settingsSectionArgument(SettingsSection::formatting));
}

void DashboardPageState::retryReportStore()
{
    // Writes are retried only when the store is open and a write failed. An unavailable store is
    // reopened first, even if a write failure is recorded as well.
    if (!appState_.reportStore().unavailable && appState_.reportStore().writeFailure) {
        core::startDetached(reports_.retryWrites(), QStringLiteral("Writing the reports again"));
        return;
    }
    core::startDetached(reports_.reopenStore(), QStringLiteral("Opening the report store again"));
}

} // namespace parlavox::screens
