/*
 * Stands between the dashboard's editor controller and the report pane: it gives the view its
 * texts and flags and passes edits, tab changes and dropped files back. Flags and labels are
 * worked out on each read, and viewChanged() tells the view to read them again. The title and note
 * are handled apart: the view gets them through titleRefill and noteRefill only when another
 * report or a new formatting revision comes in, so a store change does not overwrite what is being
 * typed. The methods accept a missing controller and then return empty or neutral values.
 */
#include "app/screens/dashboard/report_editor_pane_state.h"

#include "app/application/app_state.h"
#include "app/audio/audio_importer.h"
#include "app/core/async.h"
#include "app/core/settings_enums.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/dashboard_shortcuts.h"
#include "app/screens/dashboard/report_date_format.h"

#include <QQmlEngine>

namespace parlavox::screens {

ReportEditorPaneState::ReportEditorPaneState(QObject* parent) : QObject(parent) {}

ReportEditorPaneState::~ReportEditorPaneState()
{
    // Ended here because QObject's own destructor drops connections only after this class's
    // members are gone, and the handlers use those members.
    for (const auto& connection : connections_) disconnect(connection);
}

void ReportEditorPaneState::setController(DashboardEditorController* controller)
{
    if (controller_ == controller) return;
    // The old controller's signals are cut before anything is replaced, so none of them can run
    // against half-changed state.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    controller_ = controller;
    // The list model was built on the old controller, so it goes with it and a new one is made
    // below.
    delete takes_;
    takes_ = nullptr;
    // Forgetting both ids makes the next synchronization refill the fields, even if the new
    // controller has the same report selected.
    titleReportId_.reset();
    noteReportId_.reset();
    if (controller) {
        takes_ = new TakeListModel(controller, this);
        auto& state = controller->appState();
        const auto changed = [this] { onStoresChanged(); };
        // These are the sources that the flags, hints and texts below are computed from. A new
        // property that reads another setting needs its signal here too, or the view keeps the old
        // value.
        connections_ << connect(&state, &application::AppState::selectedReportChanged, this, changed)
                     << connect(&state, &application::AppState::selectedReportContentChanged, this, changed)
                     << connect(&state, &application::AppState::operationQueueChanged, this, changed)
                     << connect(&state, &application::AppState::selectedModelChanged, this, changed)
                     << connect(&state, &application::AppState::enableReportFormattingChanged, this, changed)
                     << connect(&state, &application::AppState::formattingModeChanged, this, changed)
                     << connect(&state, &application::AppState::showShortcutHintsChanged, this, changed)
                     << connect(controller->store(), &DashboardEditorScreenStateImpl::currentModeChanged, this, changed)
                     << connect(state.sessionRecorder(), &audio::RecorderSession::stateChanged, this, changed);
        // Filled before controllerChanged() is emitted, so a view that takes up the list then
        // finds its rows.
        takes_->rebuild();
    }
    emit controllerChanged();
    onStoresChanged();
}

void ReportEditorPaneState::componentComplete()
{
    // Called by QML once the initial properties are set. The engine is looked up here because the
    // translator belongs to it; an object made outside QML has none, and then no language change
    // is followed.
    if (QQmlEngine* engine = qmlEngine(this)) {
        connect(kit::Translator::forEngine(engine), &kit::Translator::localeChanged, this, [this] {
            emit viewChanged();
            if (takes_) takes_->rebuild();
        });
    }
    // The controller may have been set before completion, so its rows are built once more now that
    // the engine can be reached.
    if (takes_) takes_->rebuild();
    onStoresChanged();
}

void ReportEditorPaneState::onStoresChanged()
{
    // The fields come first, so a view reading on viewChanged() finds the texts of the report now
    // selected.
    synchronizeFields();
    emit viewChanged();
}

QString ReportEditorPaneState::language() const
{
    return kit::currentLanguageCode(this);
}

QString ReportEditorPaneState::tr(const QString& key, const QVariantMap& named) const
{
    return kit::translate(this, key, named);
}

void ReportEditorPaneState::synchronizeFields()
{
    const core::ReportPtr report = controller_ ? controller_->selectedReport() : nullptr;
    // With nothing selected the ids and texts stay as they were, so a late edit still goes to the
    // report it was typed for.
    if (!report) return;
    // Compared by id only: a rename typed here changes the report but not its id, so the text is
    // not pushed back into the field.
    if (titleReportId_ != report->id) {
        titleReportId_ = report->id;
        titleText_ = report->title;
        emit titleRefill(titleText_);
    }
    // The note is also refilled when the same report has a new formatting revision, say 4 after 3,
    // because its text was then laid out anew. Changes that leave the revision alone do not touch
    // the field.
    if (noteReportId_ != report->id || noteRevision_ != report->formattingRevision) {
        noteReportId_ = report->id;
        noteRevision_ = report->formattingRevision;
        noteText_ = report->llmContent;
        emit noteRefill(noteText_);
    }
}

bool ReportEditorPaneState::hasReport() const
{
    return controller_ && controller_->hasSelectedReport();
}

bool ReportEditorPaneState::showsNote() const
{
    return controller_ && controller_->currentMode() == EditorTabMode::llm;
}

int ReportEditorPaneState::selectedTab() const
{
    // Without a controller the mode counts as transcription, which puts the dictated tab in front.
    return int(documentTabOf(controller_ ? controller_->currentMode() : EditorTabMode::transcription));
}

bool ReportEditorPaneState::noteBusy() const
{
    return controller_ && controller_->isFormattingPending();
}

bool ReportEditorPaneState::dictatedBusy() const
{
    return controller_ && controller_->isTranscriptionPending();
}

bool ReportEditorPaneState::showsWriteNote() const
{
    return controller_ && controller_->appState().enableReportFormatting();
}

bool ReportEditorPaneState::canWriteNote() const
{
    // Laying out reads the dictated text and replaces the note, so it waits until neither is being
    // worked on.
    return showsWriteNote() && !noteBusy() && !dictatedBusy();
}

bool ReportEditorPaneState::acceptsDrops() const
{
    return controller_ && controller_->appState().sessionRecorder()->state() == audio::RecorderState::idle;
}

QString ReportEditorPaneState::metaText() const
{
    const core::ReportPtr report = controller_ ? controller_->selectedReport() : nullptr;
    if (!report) return {};
    // Converted to local time before the date is taken: a report created at 23:30 UTC bears the
    // next day's date at UTC+1.
    const QString date = formatLongDate(report->createdAt.toLocalTime().date(), language());
    const QString takes = tr(QStringLiteral("dashboardRowTakes"),
                             {{QStringLiteral("count"), int(report->transcriptions.size())}});
    return date + QStringLiteral(" · ") + takes;
}

int ReportEditorPaneState::mixedEngineCount() const
{
    const core::ReportPtr report = controller_ ? controller_->selectedReport() : nullptr;
    const auto& model = controller_ ? controller_->appState().selectedModel() : std::nullopt;
    if (!report || !model) return 0;
    int count = 0;
    for (const auto& take : report->transcriptions) {
        // A take with no recorded model is left out, since it cannot be said to differ. With model
        // A selected, takes made by A, B and an unknown model count as 1.
        if (take->modelId && *take->modelId != model->id) ++count;
    }
    return count;
}

QString ReportEditorPaneState::mixedEngineText() const
{
    const int count = mixedEngineCount();
    if (count == 0) return {};
    return tr(QStringLiteral("documentMixedEngine"), {{QStringLiteral("count"), count}});
}

QString ReportEditorPaneState::formattingModeLabel() const
{
    if (!controller_) return {};
    // The key is built from the enumerator's name, so renaming one needs the matching translation
    // key changed as well.
    return tr(QStringLiteral("settingsFormattingMode_") + core::enumName(controller_->appState().formattingMode()));
}

QString ReportEditorPaneState::writeNoteHint() const
{
    if (!controller_) return {};
    return shortcutHint(chords::layOutReport, controller_->appState().showShortcutHints()).value_or(QString());
}

QString ReportEditorPaneState::copyHint() const
{
    if (!controller_) return {};
    return shortcutHint(chords::copyNote, controller_->appState().showShortcutHints()).value_or(QString());
}

QVariantMap ReportEditorPaneState::texts() const
{
    // The list of keys is built once, but the translations are looked up on each call, so the map
    // follows the language. The view finds each text under its key.
    static const QStringList keys = {
        QStringLiteral("dashboardNoReportSelected"), QStringLiteral("documentCopyNote"),
        QStringLiteral("documentDropHint"),          QStringLiteral("documentFormattingLabel"),
        QStringLiteral("documentMoreActions"),       QStringLiteral("documentNotePlaceholder"),
        QStringLiteral("documentRetranscribeAll"),   QStringLiteral("documentTab_dictated"),
        QStringLiteral("documentTab_note"),          QStringLiteral("documentWriteNote"),
    };
    QVariantMap map;
    for (const QString& key : keys) map.insert(key, tr(key));
    return map;
}

void ReportEditorPaneState::rename(const QString& title)
{
    if (!controller_ || !titleReportId_) return;
    titleText_ = title;
    // Sent to the report the field was filled from, not to the one selected now; the two can
    // differ if an edit arrives just as the selection changes. editNote() does the same with its
    // own id.
    controller_->renameReport(*titleReportId_, title);
}

void ReportEditorPaneState::editNote(const QString& text)
{
    if (!controller_ || !noteReportId_) return;
    noteText_ = text;
    controller_->editNote(*noteReportId_, text);
}

void ReportEditorPaneState::selectTab(int tab)
{
    // The number is cast unchecked, so the view must pass a DocumentTab value: 0 for dictated, 1
    // for note.
    if (controller_) controller_->setMode(editorTabModeOf(DocumentTab(tab)));
}

void ReportEditorPaneState::writeNote()
{
    // Asked again here, so a shortcut or a late click does nothing while a job is pending.
    if (controller_ && canWriteNote()) controller_->formatSelectedReport(language());
}

void ReportEditorPaneState::retranscribeAll()
{
    if (!controller_) return;
    core::startDetached(controller_->retranscribeSelectedReport(language()),
                        QStringLiteral("Retranscribing the report"));
}

bool ReportEditorPaneState::canDrop(const QList<QUrl>& urls) const
{
    return acceptsDrops() && hasReport() && !urls.isEmpty();
}

void ReportEditorPaneState::dropFiles(const QList<QUrl>& urls)
{
    // Checked again at the drop, since recording may have begun or the selection gone while the
    // files were held over the pane.
    if (!controller_ || !canDrop(urls)) return;
    // A mixed drop is split and not refused: of three files with one unsupported, two go into a
    // single import and the third is named in a notice.
    QStringList accepted;
    QStringList unsupported;
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        (audio::isSupportedAudioFile(path) ? accepted : unsupported) << path;
    }
    if (!accepted.isEmpty()) {
        core::startDetached(controller_->importAudioFiles(accepted, language()), QStringLiteral("Importing audio"));
    }
    if (!unsupported.isEmpty()) controller_->notifyUnsupportedAudioFiles(unsupported);
}

} // namespace parlavox::screens
