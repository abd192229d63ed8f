/*
 * Runs the dashboard's modal steps as coroutines: a flow opens a dialog on the attached page,
 * waits for the answer, checks that the page is still shown and then calls one of the page's
 * actions. The invokable methods only start these flows detached, so a handler returns without
 * waiting for the answer. attach() has to come first, because without a page and its components
 * the dialogs answer as if cancelled. The confirm dialog takes its texts from members set just
 * before it opens, while the other labels are translated when read.
 */
#include "app/screens/dashboard/report_dialogs.h"

#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "app/kit/px_dialogs.h"
#include "app/kit/translator.h"

namespace parlavox::screens {

QString toString(MoreAction action)
{
    switch (action) {
    case MoreAction::exportArchive: return QStringLiteral("_MoreAction.export");
    case MoreAction::retranscribe: return QStringLiteral("_MoreAction.retranscribe");
    case MoreAction::deleteReport: return QStringLiteral("_MoreAction.delete");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

ReportDialogs::ReportDialogs(application::AppState& state, kit::Translator& translator, DashboardPageActions actions,
                             QObject* parent)
    : QObject(parent), state_(state), translator_(translator), actions_(std::move(actions))
{
    connect(&translator_, &kit::Translator::localeChanged, this, &ReportDialogs::textsChanged);
}

void ReportDialogs::attach(QQuickItem* page, QQmlComponent* createReport, QQmlComponent* confirm,
                           QQmlComponent* reportActions)
{
    // Held as QPointers, which turn null when QML destroys the page or a component; the checks
    // before each dialog rely on that.
    page_ = page;
    createComponent_ = createReport;
    confirmComponent_ = confirm;
    actionsComponent_ = reportActions;
}

bool ReportDialogs::pageMounted() const
{
    // The order matters: a destroyed page reads as null before it is used. window() is null for an
    // item taken out of its scene, and isVisible() is also false when an ancestor is hidden.
    return page_ && page_->window() && page_->isVisible();
}

QString ReportDialogs::translate(const QString& key) const
{
    return translator_.translateKey(key);
}

QString ReportDialogs::createTitle() const
{
    return translate(QStringLiteral("createNewReportTitle"));
}
QString ReportDialogs::createDescription() const
{
    return translate(QStringLiteral("createNewReportDescription"));
}
QString ReportDialogs::createSkipLabel() const
{
    return translate(QStringLiteral("createNewReportSkip"));
}
QString ReportDialogs::createConfirmLabel() const
{
    return translate(QStringLiteral("createNewReportConfirm"));
}
QString ReportDialogs::proposedTitle() const
{
    return translate(QStringLiteral("createNewReportDefaultTitle"));
}
QString ReportDialogs::cancelLabel() const
{
    return translate(QStringLiteral("commonCancel"));
}
QString ReportDialogs::exportLabel() const
{
    return translate(QStringLiteral("documentExport"));
}
QString ReportDialogs::retranscribeAllLabel() const
{
    return translate(QStringLiteral("documentRetranscribeAll"));
}
QString ReportDialogs::deleteReportLabel() const
{
    return translate(QStringLiteral("recordInfoDeleteReportTitle"));
}

QCoro::Task<std::optional<QString>> ReportDialogs::showCreateReportDialog(QString proposedTitle)
{
    Q_UNUSED(proposedTitle); // the dialog shows proposedTitle() as its placeholder
    if (!pageMounted() || !createComponent_) co_return std::nullopt;
    QCoro::Task<std::optional<QVariant>> showing = kit::PxDialogs::showAppDialog(
        createComponent_, page_, translate(QStringLiteral("commonClose")));
    // No answer, an empty title and one of blanks only all end as none, so the caller need not
    // tell them apart; "  Visit 2 " comes back as "Visit 2".
    const std::optional<QVariant> answer = co_await showing;
    if (!answer) co_return std::nullopt;
    const QString title = answer->toString().trimmed();
    if (title.isEmpty()) co_return std::nullopt;
    co_return title;
}

QCoro::Task<bool> ReportDialogs::confirmAction(QString title, QString description, QString confirmLabel)
{
    if (!pageMounted() || !confirmComponent_) co_return false;
    // The confirm component reads its texts from these properties, so they are set and announced
    // before the dialog opens; otherwise it would come up with the texts of the previous question.
    confirmTitle_ = std::move(title);
    confirmDescription_ = std::move(description);
    confirmLabel_ = std::move(confirmLabel);
    emit confirmChanged();
    QCoro::Task<std::optional<QVariant>> showing = kit::PxDialogs::showAppDialog(
        confirmComponent_, page_, translate(QStringLiteral("commonCancel")));
    const std::optional<QVariant> answer = co_await showing;
    // Only a real boolean true confirms. The type is checked because QVariant converts freely: the
    // string "true" or the number 1 would also give true from toBool().
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

QCoro::Task<std::optional<MoreAction>> ReportDialogs::chooseReportAction()
{
    if (!pageMounted() || !actionsComponent_) co_return std::nullopt;
    QCoro::Task<std::optional<QVariant>> showing = kit::PxDialogs::showAppDialog(
        actionsComponent_, page_, translate(QStringLiteral("commonClose")));
    const std::optional<QVariant> answer = co_await showing;
    if (!answer) co_return std::nullopt;
    // These strings are the contract with the menu component; an answer other than these three
    // counts as no choice. They are shorter than the names toString() gives, which carry a
    // "_MoreAction." prefix.
    const QString choice = answer->toString();
    if (choice == QLatin1String("export")) co_return MoreAction::exportArchive;
    if (choice == QLatin1String("retranscribe")) co_return MoreAction::retranscribe;
    if (choice == QLatin1String("delete")) co_return MoreAction::deleteReport;
    co_return std::nullopt;
}

QCoro::Task<> ReportDialogs::createReport(QString title)
{
    // The recorder may be null, and then there is no take to settle. With one, a running recording
    // stops the creation, while a take that has a path but is not recording is discarded before
    // the new report is added, so it cannot carry over into it.
    audio::RecorderSession* recorder = state_.sessionRecorder();
    if (recorder && recorder->isRecording()) co_return;
    if (recorder && recorder->currentPath()) {
        QCoro::Task<> discarding = recorder->discard();
        // The flow reads actions_ after this wait, so the wait is tied to the life of this object.
        co_await core::whileAlive(this, discarding);
    }
    if (!actions_.addReport) co_return;
    QCoro::Task<> adding = actions_.addReport(std::move(title));
    co_await adding;
}

QCoro::Task<> ReportDialogs::createReportFromShortcutFlow()
{
    // The proposed title stands unless a dialog is shown and returns another one. Skipping the
    // question therefore still creates a report, under the default title.
    QString title = proposedTitle();
    // While new work is refused, straight to the refusal: no title asked for nothing.
    if (state_.askTitleOnCreate() && !state_.newWorkRefusal()) {
        QCoro::Task<std::optional<QString>> asking = showCreateReportDialog(title);
        const std::optional<QString> entered = co_await core::whileAlive(this, asking);
        // A dialog that ended because the page went also answers none; without this check that
        // would be taken for a skip and create a report.
        if (!pageMounted()) co_return;
        if (entered) title = *entered;
    }
    QCoro::Task<> creating = createReport(title);
    co_await creating;
}

QCoro::Task<> ReportDialogs::createReportAndRecordFlow()
{
    QCoro::Task<> creating = createReport(proposedTitle());
    co_await core::whileAlive(this, creating);
    // Discarding a held take and adding the report both take time, and dictation must not start
    // for a page that has since been left.
    if (!pageMounted()) co_return;
    if (actions_.toggleDictation) actions_.toggleDictation();
}

QCoro::Task<> ReportDialogs::confirmDeleteTakeFlow(QString takeId)
{
    QCoro::Task<bool> asking = confirmAction(translate(QStringLiteral("takeDeleteTitle")),
                                             translate(QStringLiteral("takeDeleteDescription")),
                                             translate(QStringLiteral("commonDelete")));
    const bool confirmed = co_await core::whileAlive(this, asking);
    // Checked after the answer, since the page may have gone while the question was open. A
    // missing deleteTake ends the flow here, after the question was asked.
    if (!confirmed || !pageMounted() || !actions_.deleteTake) co_return;
    QCoro::Task<> deleting = actions_.deleteTake(std::move(takeId));
    co_await deleting;
}

QCoro::Task<> ReportDialogs::confirmDeleteReportFlow(std::optional<QString> reportId)
{
    const auto& selected = state_.selectedReport().value();
    // The given id goes first, then the selected report's. With neither, the plain description is
    // used and no kept takes are counted.
    const std::optional<QString> id = reportId ? reportId
        : selected && *selected                ? std::optional<QString>((*selected)->id)
                                               : std::nullopt;
    // A take being recorded into the report would go with it: the physician is told first.
    QString description = translate(id && state_.holdsTakeFor(*id)
                                        ? QStringLiteral("recordInfoDeleteReportRecordingDescription")
                                        : QStringLiteral("recordInfoDeleteReportDescription"));
    // So is a kept take waiting to go back to it, which stays kept.
    if (const qsizetype kept = id && actions_.keptTakesFor ? actions_.keptTakesFor(*id) : 0; kept > 0) {
        // Added as a further sentence after either description, so a report with both a recording
        // and 2 kept takes gets both warnings. A page that gives no keptTakesFor counts as 0 and
        // adds nothing.
        description += QLatin1Char(' ')
            + translator_.translate(QStringLiteral("recordInfoDeleteReportKeptTakesDescription"),
                                    {{QStringLiteral("count"), kept}});
    }
    QCoro::Task<bool> asking = confirmAction(translate(QStringLiteral("recordInfoDeleteReportTitle")), description,
                                             translate(QStringLiteral("commonDelete")));
    const bool confirmed = co_await core::whileAlive(this, asking);
    if (!confirmed || !pageMounted() || !actions_.deleteReport) co_return;
    QCoro::Task<> deleting = actions_.deleteReport(std::move(reportId));
    co_await deleting;
}

QCoro::Task<> ReportDialogs::showReportActionsFlow()
{
    QCoro::Task<std::optional<MoreAction>> choosing = chooseReportAction();
    const std::optional<MoreAction> choice = co_await core::whileAlive(this, choosing);
    // Closing the menu without a choice and a page gone meanwhile both end here, before an action
    // is picked.
    if (!choice || !pageMounted()) co_return;
    switch (*choice) {
    case MoreAction::exportArchive:
        if (actions_.exportReportArchive) actions_.exportReportArchive();
        break;
    case MoreAction::retranscribe:
        if (actions_.retranscribeSelectedReport) actions_.retranscribeSelectedReport();
        break;
    case MoreAction::deleteReport: {
        // No id is passed, which stands for the selected report. The menu has already answered by
        // now, so the confirmation opens after it and not on top of it.
        QCoro::Task<> confirming = confirmDeleteReportFlow(std::nullopt);
        co_await confirming;
        break;
    }
    }
}

void ReportDialogs::createReportFromShortcut()
{
    core::startDetached(createReportFromShortcutFlow(), QStringLiteral("Creating a report"));
}

void ReportDialogs::createReportAndRecord()
{
    core::startDetached(createReportAndRecordFlow(), QStringLiteral("Creating a report and recording"));
}

void ReportDialogs::confirmDeleteTake(const QString& takeId)
{
    core::startDetached(confirmDeleteTakeFlow(takeId), QStringLiteral("Deleting a take"));
}

void ReportDialogs::confirmDeleteReport(const QString& reportId)
{
    // The string becomes a present optional, so even an empty one counts as a given id and not as
    // the selected report; confirmDeleteSelectedReport() covers that case.
    core::startDetached(confirmDeleteReportFlow(reportId), QStringLiteral("Deleting a report"));
}

void ReportDialogs::confirmDeleteSelectedReport()
{
    core::startDetached(confirmDeleteReportFlow(std::nullopt), QStringLiteral("Deleting the selected report"));
}

void ReportDialogs::showReportActions()
{
    core::startDetached(showReportActionsFlow(), QStringLiteral("The report's actions"));
}

} // namespace parlavox::screens
