/*
 * Mirrors the application's operation queue as list rows and status texts. A change of the queue,
 * the running operation, the reports or the language leads to rebuild(), which makes a complete
 * new row list, hands it to applyRows() and emits changed(). Rows hold text already translated,
 * while the bar and panel texts are translated when read, so both need that signal to follow the
 * language.
 */
#include "app/screens/dashboard/queue_status_model.h"

#include "app/kit/translator.h"

#include <algorithm>

namespace parlavox::screens {

namespace {

QString kindKey(const core::PendingOperation& job)
{
    switch (job.kind()) {
    case core::PendingOperation::Kind::formatting: return QStringLiteral("queueJobFormatting");
    case core::PendingOperation::Kind::retranscription: return QStringLiteral("queueJobRetranscription");
    case core::PendingOperation::Kind::transcription: break;
    }
    // Transcription leaves the switch by break and ends here, so the function returns a key even
    // for a value outside the enum.
    return QStringLiteral("queueJobTranscription");
}

} // namespace

QueueStatusModel::QueueStatusModel(application::AppState& state, kit::Translator& translator, QObject* parent)
    : KeyedListModel(parent), state_(state), translator_(translator)
{
    addSubscription(connect(&state_, &application::AppState::operationQueueChanged, this, &QueueStatusModel::rebuild));
    addSubscription(
        connect(&state_, &application::AppState::currentOperationChanged, this, &QueueStatusModel::rebuild));
    addSubscription(connect(&state_, &application::AppState::reportsChanged, this, &QueueStatusModel::rebuild));
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, &QueueStatusModel::rebuild));
    // The signals report only later changes; this first call fills the rows with what is queued
    // already.
    rebuild();
}

int QueueStatusModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant QueueStatusModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const QueueRow& row = rows_[size_t(index.row())];
    switch (role) {
    case KeyRole: return row.key;
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case RunningRole: return row.running;
    case StateTextRole: return row.stateText;
    case KindTextRole: return row.kindText;
    default: return {};
    }
}

QHash<int, QByteArray> QueueStatusModel::roleNames() const
{
    return {{KeyRole, "key"},
            {TitleRole, "title"},
            {RunningRole, "running"},
            {StateTextRole, "stateText"},
            {KindTextRole, "kindText"}};
}

int QueueStatusModel::running() const
{
    return state_.currentOperation() ? 1 : 0;
}

// With 3 operations queued and one of them running, 2 wait. The floor of 0 covers a moment when an
// operation is current but the queue is already empty, which would otherwise give -1.
int QueueStatusModel::waiting() const
{
    // The running operation stays in the queue until it ends.
    return std::max(0, int(state_.operationQueue().size()) - running());
}

QString QueueStatusModel::translate(const QString& key, const QVariantMap& named) const
{
    return translator_.translate(key, named);
}

QString QueueStatusModel::privacyText() const
{
    return translate(QStringLiteral("statusBarPrivacy"));
}

QString QueueStatusModel::queueText() const
{
    return translate(QStringLiteral("statusBarQueue"),
                     {{QStringLiteral("running"), QString::number(running())},
                      {QStringLiteral("waiting"), QString::number(waiting())}});
}

QString QueueStatusModel::panelTitle() const
{
    return translate(QStringLiteral("queueTitle"));
}

QString QueueStatusModel::panelSubtitle() const
{
    return translate(QStringLiteral("queueSubtitle"), {{QStringLiteral("count"), int(state_.operationQueue().size())}});
}

QString QueueStatusModel::closeLabel() const
{
    return translate(QStringLiteral("commonClose"));
}

void QueueStatusModel::rebuild()
{
    const core::PendingOperationPtr current = state_.currentOperation();
    std::vector<QueueRow> next;
    for (const core::PendingOperationPtr& job : state_.operationQueue()) {
        if (!job) continue;
        // Compared by pointer, so a row is running only if the queue holds the very object that is
        // current.
        const bool isRunning = job == current;
        // An operation without a report still gets a row, with an empty title.
        next.push_back(
            {job->id, job->report ? job->report->title : QString(), isRunning,
             translate(isRunning ? QStringLiteral("queueStateRunning") : QStringLiteral("queueStateWaiting")),
             translate(kindKey(*job))});
    }
    // The rows are replaced before changed() goes out, since count() reads rows_ and would
    // otherwise give the old number to whoever listens.
    applyRows(rows_, std::move(next));
    emit changed();
}

} // namespace parlavox::screens
