/*
 * Feeds the dashboard frame's QML bindings by funnelling many sources into two signals: app state
 * and recorder changes become stateChanged, language changes become textsChanged. The getters work
 * out their answers from the state, the rail or the translator at each read, so a signal only has
 * to tell the bindings to read again. The one value remembered between signals is the refusal of
 * new work, kept so that its notice can be withdrawn once the reason changes.
 */
#include "app/screens/dashboard/dashboard_scaffold.h"

#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_shortcuts.h"

namespace parlavox::screens {

DashboardScaffold::DashboardScaffold(application::AppState& state, core::AppNotices& notices,
                                     kit::Translator& translator, QObject* parent)
    : QObject(parent), state_(state), translator_(translator), rail_(state, translator, {}, this),
      queue_(state, translator, this), notice_(notices, translator, this), storeBanner_(state, translator, this)
{
    using application::AppState;
    // Each of these may change the answer of a getter notified by stateChanged. A getter that
    // comes to read another part of the state needs that part's signal in this list, or its
    // binding keeps the old value.
    for (auto signal : {&AppState::reportsChanged, &AppState::selectedReportChanged, &AppState::operationQueueChanged,
                        &AppState::currentOperationChanged, &AppState::enableKeyboardShortcutsChanged,
                        &AppState::showShortcutHintsChanged, &AppState::isReadyToTranscribeChanged,
                        &AppState::enableReportFormattingChanged})
        addSubscription(connect(&state_, signal, this, &DashboardScaffold::stateChanged));
    // The recorder may be absent; canTranscribeTake then stays false.
    if (audio::RecorderSession* recorder = state_.sessionRecorder())
        addSubscription(
            connect(recorder, &audio::RecorderSession::stateChanged, this, &DashboardScaffold::stateChanged));
    // The shortcut hints are not translated, so they follow stateChanged and not this signal.
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, &DashboardScaffold::textsChanged));
    // Once the report store opens, what said it could not is no longer true.
    // While it holds, the store banner says it: no notice repeats it below.
    storeRefusal_ = state_.newWorkRefusal();
    notice_.setBannerReason(storeRefusal_);
    addSubscription(connect(&state_, &AppState::reportStoreChanged, this, [this] {
        const std::optional<QString> refusal = state_.newWorkRefusal();
        // The old reason is needed here, so it is overwritten only afterwards. Going from reason A
        // to none or to B forgets A; A to A forgets nothing, and neither does none to A.
        if (storeRefusal_ && refusal != storeRefusal_) notice_.forgetReason(*storeRefusal_);
        storeRefusal_ = refusal;
        notice_.setBannerReason(refusal);
    }));
}

bool DashboardScaffold::showsFirstRunCard() const
{
    const auto reports = state_.reports().value();
    // An empty optional means the reports have not loaded, and it must be ruled out before the
    // list is read.
    return !reports || reports->isEmpty();
}

QString DashboardScaffold::translateKey(const QString& key) const
{
    return translator_.translateKey(key);
}

QVariantMap DashboardScaffold::firstRunTexts() const
{
    return {{QStringLiteral("badge"), translateKey(QStringLiteral("firstRunBadge"))},
            {QStringLiteral("title"), translateKey(QStringLiteral("firstRunTitle"))},
            {QStringLiteral("body"), translateKey(QStringLiteral("firstRunBody"))},
            {QStringLiteral("ctaTitle"), translateKey(QStringLiteral("firstRunCtaTitle"))},
            {QStringLiteral("ctaSubtitle"), translateKey(QStringLiteral("firstRunCtaSubtitle"))},
            {QStringLiteral("recordTooltip"), translateKey(QStringLiteral("dictateRecordTooltip"))},
            {QStringLiteral("openSettings"), translateKey(QStringLiteral("firstRunOpenSettings"))}};
}

QVariantList DashboardScaffold::firstRunSteps() const
{
    QVariantList steps;
    int number = 0;
    // The word picks the translation keys and the counter the badge: the first round gives "01",
    // firstRunStep_take and firstRunStep_takeBody.
    for (const QString step : {QStringLiteral("take"), QStringLiteral("note"), QStringLiteral("copy")}) {
        ++number;
        steps.append(
            QVariantMap{{QStringLiteral("number"), QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'))},
                        {QStringLiteral("title"), translateKey(QStringLiteral("firstRunStep_%1").arg(step))},
                        {QStringLiteral("body"), translateKey(QStringLiteral("firstRunStep_%1Body").arg(step))}});
    }
    return steps;
}

std::optional<QString> DashboardScaffold::selectedReportId() const
{
    // A selection that has no value yet and a selection of nothing both end as a null pointer, so
    // callers see one case: no id.
    const core::ReportPtr selected = state_.selectedReport().value().value_or(nullptr);
    if (!selected) return std::nullopt;
    return selected->id;
}

bool DashboardScaffold::canCreateReport() const
{
    return rail_.canCreate();
}

bool DashboardScaffold::canTranscribeTake() const
{
    const audio::RecorderSession* recorder = state_.sessionRecorder();
    return recorder && recorder->currentPath().has_value() && state_.isReadyToTranscribe();
}

bool DashboardScaffold::canLayOutReport() const
{
    // One id serves both queue checks, so a pending transcription of the report blocks its layout
    // just as a pending layout does.
    const std::optional<QString> id = selectedReportId();
    return state_.enableReportFormatting() && !state_.isTranscriptionPending(id) && !state_.isFormattingPending(id);
}

bool DashboardScaffold::canCopyNote() const
{
    return selectedReportId().has_value();
}

QString DashboardScaffold::toggleDictationHint() const
{
    // The property is a plain string, so a hint that is switched off becomes an empty one.
    return shortcutHint(chords::toggleDictation, state_.showShortcutHints()).value_or(QString());
}
QString DashboardScaffold::transcribeTakeHint() const
{
    return shortcutHint(chords::transcribeTake, state_.showShortcutHints()).value_or(QString());
}
QString DashboardScaffold::layOutReportHint() const
{
    return shortcutHint(chords::layOutReport, state_.showShortcutHints()).value_or(QString());
}
QString DashboardScaffold::copyNoteHint() const
{
    return shortcutHint(chords::copyNote, state_.showShortcutHints()).value_or(QString());
}

} // namespace parlavox::screens
