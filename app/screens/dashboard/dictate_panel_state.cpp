/*
 * Stands between the dictate panel in QML and the editor controller. Signals of the recorder, the
 * live transcriber and the app state are passed on as the panel's own, and the getters then read
 * the current values through the controller. The controller is held weakly and may be missing, so
 * getters fall back to idle or empty values and actions do nothing. User actions go the other way,
 * as detached coroutines started on the controller.
 */
#include "app/screens/dashboard/dictate_panel_state.h"

#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/core/settings_enums.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"
#include "app/screens/dashboard/dashboard_shortcuts.h"
#include "app/speech/live_transcriber.h"

#include <QQmlEngine>

namespace parlavox::screens {

QString formatElapsed(std::chrono::milliseconds elapsed)
{
    // Whole seconds, rounded down, with negative times held at zero: 187999 ms gives 187 s, which
    // is 3 minutes and 7 seconds, "03:07".
    const qint64 seconds = qMax<qint64>(0, elapsed.count() / 1000);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

DictatePanelState::DictatePanelState(QObject* parent) : QObject(parent) {}

void DictatePanelState::setController(DashboardEditorController* controller)
{
    if (controller_ == controller) return;
    // These connections belong to this object and would outlive the switch, so the former
    // controller's recorder would go on driving the panel.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    controller_ = controller;
    if (controller) {
        auto& state = controller->appState();
        audio::RecorderSession* recorder = state.sessionRecorder();
        // textsChanged also notifies canTranscribe and showsLive, which is why readiness and the
        // live transcription setting are wired to it below.
        const auto texts = [this] { emit textsChanged(); };
        connections_ << connect(
            recorder, &audio::RecorderSession::stateChanged, this,
            [this] {
                emit recorderChanged();
                // The status label, canTranscribe and showsLive depend on the recorder's state but
                // are notified by textsChanged, so both signals are needed.
                emit textsChanged();
            }) << connect(recorder, &audio::RecorderSession::elapsedChanged, this, &DictatePanelState::elapsedChanged)
                     << connect(recorder, &audio::RecorderSession::levelsChanged, this,
                                &DictatePanelState::levelsChanged)
                     << connect(&controller->live(), &speech::LiveTranscriber::transcriptChanged, this,
                                &DictatePanelState::liveChanged)
                     << connect(&state, &application::AppState::selectedReportChanged, this, texts)
                     << connect(&state, &application::AppState::selectedReportContentChanged, this, texts)
                     << connect(&state, &application::AppState::selectedModelChanged, this, texts)
                     << connect(&state, &application::AppState::formattingModeChanged, this, texts)
                     << connect(&state, &application::AppState::showShortcutHintsChanged, this, texts)
                     << connect(&state, &application::AppState::isReadyToTranscribeChanged, this, texts)
                     << connect(&state, &application::AppState::enableLiveTranscriptionChanged, this, texts);
    }
    // Sent only once the new controller is stored and connected, because bindings read the getters
    // again straight away.
    emit controllerChanged();
    emit recorderChanged();
    emit textsChanged();
    emit liveChanged();
}

void DictatePanelState::componentComplete()
{
    // The engine is looked up here because QML has not yet tied the object to one while its
    // constructor runs. This connection stays out of connections_, so it survives a change of
    // controller.
    if (QQmlEngine* engine = qmlEngine(this)) {
        connect(kit::Translator::forEngine(engine), &kit::Translator::localeChanged, this,
                &DictatePanelState::textsChanged);
    }
}

QString DictatePanelState::language() const
{
    return kit::currentLanguageCode(this);
}

QString DictatePanelState::tr(const QString& key, const QVariantMap& named) const
{
    return kit::translate(this, key, named);
}

bool DictatePanelState::recording() const
{
    // Anything but idle counts, so a paused take is still recording; paused() tells the two apart.
    return controller_ && controller_->appState().sessionRecorder()->state() != audio::RecorderState::idle;
}

bool DictatePanelState::paused() const
{
    return controller_ && controller_->appState().sessionRecorder()->state() == audio::RecorderState::paused;
}

QString DictatePanelState::elapsedText() const
{
    if (!controller_) return formatElapsed({});
    return formatElapsed(controller_->appState().sessionRecorder()->elapsed());
}

QList<double> DictatePanelState::levels() const
{
    // recording() is true only with a controller, which makes the next line's access valid. Other
    // getters lean on it in the same way.
    if (!recording()) return {};
    return controller_->appState().sessionRecorder()->levels();
}

QString DictatePanelState::statusLabel() const
{
    if (!recording()) return {};
    // The take in progress is numbered after those the report already has: with two takes the
    // label says 3.
    const int take = int(controller_->currentReportTakes().size()) + 1;
    return tr(paused() ? QStringLiteral("dictatePausedLabel") : QStringLiteral("dictateRecordingLabel"),
              {{QStringLiteral("take"), take}});
}

QString DictatePanelState::subtitle() const
{
    if (!controller_) return {};
    auto& state = controller_->appState();
    QStringList parts;
    // Without a selected model the subtitle is the formatting part alone, with no separator.
    if (const auto& model = state.selectedModel()) parts << tr(QStringLiteral("model_") + model->id);
    QString mode = tr(QStringLiteral("settingsFormattingMode_") + core::enumName(state.formattingMode()));
    // An empty string has no first character to write to.
    if (!mode.isEmpty()) mode[0] = mode[0].toUpper();
    parts << tr(QStringLiteral("dictateFormatting"), {{QStringLiteral("mode"), mode}});
    return parts.join(QStringLiteral(" · "));
}

QString DictatePanelState::recordHint() const
{
    if (!controller_) return {};
    return shortcutHint(chords::toggleDictation, controller_->appState().showShortcutHints()).value_or(QString());
}

QString DictatePanelState::transcribeHint() const
{
    if (!controller_) return {};
    return shortcutHint(chords::transcribeTake, controller_->appState().showShortcutHints()).value_or(QString());
}

bool DictatePanelState::canTranscribe() const
{
    return recording() && controller_->appState().isReadyToTranscribe();
}

bool DictatePanelState::showsLive() const
{
    if (!recording()) return false;
    auto& state = controller_->appState();
    return state.enableLiveTranscription() && state.isReadyToTranscribe();
}

bool DictatePanelState::liveBehind() const
{
    return controller_ && controller_->live().transcript().pace == speech::LivePace::behind;
}

QString DictatePanelState::liveText() const
{
    return controller_ ? controller_->live().transcript().text() : QString();
}

QVariantMap DictatePanelState::texts() const
{
    // The keys are built once, but the translations are fetched at each call, so a new language
    // shows after textsChanged.
    static const QStringList keys = {
        QStringLiteral("dictateDiscard"),   QStringLiteral("dictateLagging"), QStringLiteral("dictateLiveDisclaimer"),
        QStringLiteral("dictateLiveWords"), QStringLiteral("dictatePause"),   QStringLiteral("dictateRecordTooltip"),
        QStringLiteral("dictateResume"),    QStringLiteral("dictateTitle"),   QStringLiteral("dictateTranscribe"),
    };
    QVariantMap map;
    for (const QString& key : keys) map.insert(key, tr(key));
    // Replaces the entry the loop has just put under this key, so it must come after the loop.
    map.insert(QStringLiteral("dictateLiveWords"), tr(QStringLiteral("dictateLiveWords")).toUpper());
    return map;
}

void DictatePanelState::toggle()
{
    if (!controller_) return;
    // Controller and language are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures would die with the temporary lambda at the end of this
    // statement.
    core::startDetached(
        [](QPointer<DashboardEditorController> controller, QString language) -> QCoro::Task<> {
            auto toggling = controller->toggleDictation(language);
            co_await toggling;
        }(controller_, language()),
        QStringLiteral("Toggling dictation"));
}

void DictatePanelState::transcribe()
{
    // Checked again here, so a call made while the button is disabled does nothing. It also covers
    // a missing controller.
    if (!canTranscribe()) return;
    core::startDetached(controller_->transcribePendingTake(language()), QStringLiteral("Transcribing the take"));
}

void DictatePanelState::discard()
{
    if (!controller_) return;
    core::startDetached(controller_->cancelDictation(), QStringLiteral("Discarding the take"));
}

} // namespace parlavox::screens
