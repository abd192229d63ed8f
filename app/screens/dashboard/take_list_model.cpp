/*
 * Derives the rows of a take list from the selected report, the operation queue, the running
 * imports and the player. Signals from these sources queue a single rebuild, which computes the
 * whole wanted list and then compares it with the rows shown. For the same report the differences
 * are applied and kept rows are updated in place; for another report the list is reset. Field text
 * lives in the TakeRow objects, so keeping a row under a stable key is what preserves typing.
 * Between rebuilds a one-second timer refreshes only the running transcription's elapsed time.
 */
#include "app/screens/dashboard/take_list_model.h"

#include "app/application/app_state.h"
#include "app/audio/take_player.h"
#include "app/audio/wav_format.h"
#include "app/core/async.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_editor_controller.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace parlavox::screens {

using core::TakeAudioState;

QString formatTakeDuration(std::chrono::microseconds duration)
{
    // Negative lengths become 0:00. There is no hours part: 3725 seconds give 3725 / 60 = 62 and
    // 3725 % 60 = 5, shown as "62:05".
    const qint64 seconds = qMax<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

QString elapsedText(const QDateTime& since)
{
    // If the system clock is set back behind the start, the difference is negative and the clamp
    // in formatTakeDuration() shows 0:00.
    return formatTakeDuration(std::chrono::milliseconds(since.msecsTo(QDateTime::currentDateTime())));
}

bool isAudioAvailable(TakeAudioState state)
{
    // An unknown state counts as available, so the row keeps its audio actions and its waveform is
    // requested; the other states get a text from audioGoneKey().
    return state == TakeAudioState::stored || state == TakeAudioState::unknown;
}

QString audioGoneKey(TakeAudioState state)
{
    if (state == TakeAudioState::oversize) return QStringLiteral("takeAudioGone_oversize");
    if (state == TakeAudioState::missing) return QStringLiteral("takeAudioGone_missing");
    return QStringLiteral("takeAudioGone_none");
}

} // namespace

TakeListModel::TakeListModel(DashboardEditorController* controller, QObject* parent)
    : KeyedListModel(parent), controller_(controller)
{
    // Without a controller nothing is connected, and wantedRows() and rebuild() both accept its
    // absence, so the list just stays empty.
    if (!controller) return;
    auto& state = controller->appState();
    // Connecting builds no rows: the list is empty until one of these signals arrives or rebuild()
    // is called.
    const auto later = [this] { scheduleRebuild(); };
    connect(&state, &application::AppState::selectedReportChanged, this, later);
    connect(&state, &application::AppState::selectedReportContentChanged, this, later);
    connect(&state, &application::AppState::operationQueueChanged, this, later);
    connect(&state, &application::AppState::currentOperationChanged, this, later);
    connect(&state, &application::AppState::currentProgressChanged, this, later);
    connect(&state, &application::AppState::importsUnderWayChanged, this, later);
    connect(&state, &application::AppState::selectedModelChanged, this, later);
    connect(controller->store(), &DashboardEditorScreenStateImpl::rawTakeIdsChanged, this, later);
    connect(controller, &DashboardEditorController::waveformChanged, this, later);
    connect(&controller->player(), &audio::TakePlayer::stateChanged, this, later);
    elapsedTick_.setInterval(1000);
    connect(&elapsedTick_, &QTimer::timeout, this, &TakeListModel::showElapsed);
}

int TakeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TakeListModel::data(const QModelIndex& index, int role) const
{
    // value() gives null for a row out of range, -1 of an invalid index included, so such a
    // request ends in an empty QVariant.
    TakeRow* row = rows_.value(index.row());
    if (!row) return {};
    switch (role) {
    case RowRole: return QVariant::fromValue(row);
    case KeyRole: return row->key();
    case KindRole: return row->kind();
    }
    return {};
}

QHash<int, QByteArray> TakeListModel::roleNames() const
{
    return {{RowRole, "row"}, {KeyRole, "key"}, {KindRole, "kind"}};
}

TakeRow* TakeListModel::rowFor(const QString& key) const
{
    for (TakeRow* row : rows_) {
        if (row->key() == key) return row;
    }
    return nullptr;
}

QStringList TakeListModel::keys() const
{
    QStringList list;
    for (TakeRow* row : rows_) list << row->key();
    return list;
}

QString TakeListModel::tr(const QString& key, const QVariantMap& named) const
{
    return kit::translate(this, key, named);
}

void TakeListModel::scheduleRebuild()
{
    // Changes arrive in bursts (one action notifies several values): one rebuild per turn.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // With the model as context, the call is dropped if the model is destroyed first. The flag is
    // cleared before rebuild() so that a change notified during the rebuild queues another one
    // instead of being lost.
    QTimer::singleShot(0, this, [this] {
        rebuildQueued_ = false;
        rebuild();
    });
}

void TakeListModel::showWork(TakeRowData& data, std::optional<double> fraction) const
{
    // An unknown share leaves workFraction at -1, which TakeRow hands out as an empty QVariant,
    // and leaves the text empty.
    if (!fraction) return;
    data.workFraction = std::clamp(*fraction, 0.0, 1.0);
    // The percentage is cut, not rounded: 0.996 shows 99, so 100 appears only at a full share.
    data.workText = tr(QStringLiteral("takeWorkPercent"),
                       {{QStringLiteral("percent"), QString::number(int(data.workFraction * 100))}});
}

// Besides computing the rows, this starts waveform loads and sets the running key, its start time
// and the tick timer that showElapsed() depends on. Order matters: takes in report order, then
// queued transcriptions, then imports.
QList<TakeListModel::Wanted> TakeListModel::wantedRows()
{
    QList<Wanted> wanted;
    if (!controller_) return wanted;
    const core::ReportPtr report = controller_->selectedReport();
    if (!report) return wanted;
    auto& state = controller_->appState();
    const audio::TakePlayerState player = controller_->player().state();
    const auto& model = state.selectedModel();
    const QString modelLabel = model ? tr(QStringLiteral("model_") + model->id) : QString();
    const QList<core::TranscriptionPtr> takes = report->transcriptions;

    const auto durationOf = [&](const core::TranscriptionPtr& take) {
        // A measured length wins over the recorded one; with neither, the length is zero, which
        // also turns off the progress computed below.
        if (auto measured = controller_->measuredDurationOf(take->id)) return *measured;
        return take->duration.value_or(std::chrono::microseconds{0});
    };

    for (int position = 0; position < takes.size(); ++position) {
        const core::TranscriptionPtr& take = takes[position];
        // The number is the take's place in the report, from one and on two digits: position 0
        // gives "01", position 11 gives "12".
        const QString number = QStringLiteral("%1").arg(position + 1, 2, 10, QLatin1Char('0'));
        const auto duration = durationOf(take);
        // The placeholder has a key of its own, so the take's tile is retired when the
        // retranscription is queued and a new tile is made when it is over. tellArrival() relies
        // on both keys ending in the same take id.
        if (const auto pending = state.pendingRetranscriptionFor(take->id)) {
            Wanted row;
            row.key = QStringLiteral("retranscription:") + take->id;
            row.data.takeId = take->id;
            const bool started = pending->startedAt.has_value();
            row.data.kind = started ? TakeRowData::transcribing : TakeRowData::queued;
            row.data.numberText = started ? QString() : number;
            row.data.label = tr(started ? QStringLiteral("takeTranscribing") : QStringLiteral("takeQueued"));
            row.data.modelLabel = modelLabel;
            row.data.durationText = formatTakeDuration(duration);
            wanted.append(row);
            continue;
        }
        const bool available = isAudioAvailable(take->audioState);
        if (available && !controller_->hasPeaksEntry(take->id)) {
            // The lambda captures nothing and takes its inputs as parameters: parameters are
            // copied into the coroutine's frame, while captures would die with the temporary
            // lambda at the end of this statement.
            core::startDetached(
                [](QPointer<DashboardEditorController> controller, QString takeId) -> QCoro::Task<> {
                    auto loading = controller->loadTakeWaveform(takeId);
                    co_await loading; // new data arrives through waveformChanged
                }(controller_, take->id),
                QStringLiteral("Loading a waveform"));
        }
        const bool showRaw = controller_->store()->showsRaw(take->id);
        const bool playing = player.isPlaying && player.takeId == take->id;
        const bool current = player.takeId == take->id;
        Wanted row;
        row.key = QStringLiteral("take:") + take->id;
        // The text and its revision travel beside the row data because TakeRow::update() treats
        // them differently: data is compared as a whole, while the text replaces the field only on
        // a new revision or a raw switch.
        row.text = showRaw ? take->rawContent : take->content;
        row.revision = take->revision;
        TakeRowData& data = row.data;
        data.kind = TakeRowData::take;
        data.takeId = take->id;
        data.numberText = number;
        data.showRaw = showRaw;
        data.peaks = controller_->peaksOf(take->id);
        data.durationText = formatTakeDuration(duration);
        data.playing = playing;
        // A paused take keeps its progress, since only the take id has to match: 3 s into a 12 s
        // take gives 0.25. A zero length gives -1, none, and avoids a division by zero.
        data.progress = current && duration.count() > 0 ? double(player.takeOffset.count()) / double(duration.count())
                                                        : -1;
        data.audioAvailable = available;
        data.audioGoneText = available ? QString() : tr(audioGoneKey(take->audioState));
        data.rawPillText = showRaw ? tr(QStringLiteral("takeShowingRaw")) : QString();
        data.editedPillText = take->isEdited ? tr(QStringLiteral("takeEdited")) : QString();
        // The pill needs both models to be known: a take without a recorded model, or no selected
        // model, shows none.
        const bool otherModel = take->modelId && model && *take->modelId != model->id;
        data.otherModelPillText = otherModel ? tr(QStringLiteral("takeOtherModel")) : QString();
        data.toggleRawLabel = tr(showRaw ? QStringLiteral("takeShowFormatted") : QStringLiteral("takeShowRaw"));
        data.playTooltip = tr(playing ? QStringLiteral("takePause") : QStringLiteral("takePlay"));
        data.retranscribeTooltip = tr(QStringLiteral("takeRetranscribe"));
        data.downloadTooltip = tr(QStringLiteral("recordTakeDownloadAudio"));
        data.deleteTooltip = tr(QStringLiteral("takeDelete"));
        if (take->repetitionCollapsed) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*take->repetitionCollapsed).count();
            data.repetitionText = tr(QStringLiteral("takeRepetitionCollapsed"),
                                     {{QStringLiteral("seconds"), QString::number(seconds)}});
            // The label is left empty without audio, in which case TakeRow::retranscribe() does
            // nothing.
            data.retranscribeLabel = available ? tr(QStringLiteral("takeRetranscribe")) : QString();
        }
        wanted.append(row);
    }
    std::pair<QString, QDateTime> running;
    for (const core::PendingOperationPtr& operation : state.operationQueue()) {
        if (operation->kind() != core::PendingOperation::Kind::transcription || !operation->report
            || operation->report->id != report->id) {
            continue;
        }
        // The kind test above is what makes this static cast valid; keep it ahead of any use of
        // the derived type.
        const auto* transcription = static_cast<const core::PendingTranscription*>(operation.get());
        Wanted row;
        row.key = QStringLiteral("transcription:") + operation->id;
        row.data.kind = TakeRowData::transcribing;
        row.data.label = tr(QStringLiteral("takeTranscribing"));
        row.data.modelLabel = modelLabel;
        // Only the current operation, once started, shows elapsed time and work done; the others
        // waiting in the queue show the length of their audio.
        if (state.currentOperation() == operation && operation->startedAt) {
            // Its time so far, and how far the engine got; once the audio is decoded, the text
            // is being prepared, for a time no share can tell.
            running = {row.key, *operation->startedAt};
            row.data.durationText = elapsedText(*operation->startedAt);
            const std::optional<double> done = state.currentProgress();
            if (done && *done >= 1.0) {
                row.data.workFraction = 1.0;
                row.data.workFinishing = true;
                row.data.workText = tr(QStringLiteral("takeWorkFinishing"));
            } else {
                showWork(row.data, done);
            }
        } else {
            row.data.durationText = lengthText(*transcription);
        }
        wanted.append(row);
    }
    // Files dropped on this report, still being converted.
    for (const core::ImportUnderWay& import : state.importsUnderWay()) {
        if (import.reportId != report->id) continue;
        Wanted row;
        row.key = QStringLiteral("import:") + import.id;
        row.data.kind = TakeRowData::transcribing;
        row.data.label = tr(QStringLiteral("takeConverting"));
        // A file being converted borrows the transcribing kind, and its name takes the place of
        // the model label.
        row.data.modelLabel = import.fileName;
        showWork(row.data, import.fraction);
        wanted.append(row);
    }
    // Both stay empty when nothing of this report is running, which stops the timer.
    runningKey_ = running.first;
    runningSince_ = running.second;
    if (runningKey_.isEmpty()) {
        elapsedTick_.stop();
    } else if (!elapsedTick_.isActive()) {
        // Started only when idle: start() on an active timer begins its interval again, so
        // frequent progress rebuilds would keep putting off the tick.
        elapsedTick_.start();
    }
    return wanted;
}

QString TakeListModel::lengthText(const core::PendingTranscription& job)
{
    std::optional<std::chrono::microseconds> length = job.duration;
    if (!length) {
        // An imported file comes without its length: its header tells it.
        auto known = lengths_.constFind(job.id);
        // The answer is kept by job id, even an empty one, so a file is read once per job and not
        // at each rebuild. An unknown length shows as an empty text.
        if (known == lengths_.cend()) known = lengths_.insert(job.id, audio::readWavDuration(job.audioPath));
        length = *known;
    }
    return length ? formatTakeDuration(*length) : QString();
}

void TakeListModel::showElapsed()
{
    // The key may match no listed row, for example when no report is selected; the tick then does
    // nothing.
    TakeRow* row = rowFor(runningKey_);
    if (!row) return;
    TakeRowData data = row->data();
    data.durationText = elapsedText(runningSince_);
    // Revision 0 is the one placeholder rows are made with, so update() sees no new revision and
    // changes the time without a refill.
    row->update(data, row->fieldText(), 0);
}

void TakeListModel::rebuild()
{
    const core::ReportPtr report = controller_ ? controller_->selectedReport() : nullptr;
    const QString reportId = report ? report->id : QString();
    // The shown id starts empty, so the first report goes through replace(), while a rebuild with
    // no report selected applies an empty list.
    if (reportId != shownReportId_) {
        // Another report: a view starts again from its top, whatever offset the last one had.
        shownReportId_ = reportId;
        replace(wantedRows());
        emit reportShown();
    } else {
        // The keys are taken before apply() rewrites the rows, as tellArrival() needs the old list
        // to tell which rows are new.
        const QStringList before = keys();
        apply(wantedRows());
        tellArrival(before);
    }
    QString error;
    if (controller_) {
        const auto key = controller_->player().state().errorKey;
        if (key) error = tr(*key);
    }
    // The error is read from the player at each rebuild, so it clears once the player has no error
    // key; comparing the texts keeps an unchanged error from being signalled again.
    if (error != playerErrorText_) {
        playerErrorText_ = error;
        emit playerErrorTextChanged();
    }
}

// Announces at most one row per rebuild, the new one nearest the end. Going from
// "retranscription:a" to "take:a" is silent, since "a" is found under the other prefix. Going from
// "transcription:j" to "take:b" is announced, so a new take is told both as a placeholder and as a
// finished tile.
void TakeListModel::tellArrival(const QStringList& before)
{
    if (before.isEmpty()) return;
    const QSet<QString> known(before.begin(), before.end());
    const QString take = QStringLiteral("take:"), retranscription = QStringLiteral("retranscription:");
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        const QString key = rows_[i]->key();
        if (known.contains(key) || key.startsWith(retranscription)) continue;
        // A retranscribed take coming back is not a new one.
        if (key.startsWith(take) && known.contains(retranscription + key.mid(take.size()))) continue;
        emit rowArrived(int(i));
        return;
    }
}

TakeRow* TakeListModel::makeRow(Wanted&& target)
{
    // The model is the row's parent and so deletes it. An edit queues a rebuild, which brings
    // derived values such as the edited pill up to date.
    auto* row = new TakeRow(target.key, controller_, this);
    connect(row, &TakeRow::edited, this, &TakeListModel::scheduleRebuild);
    row->update(target.data, target.text, target.revision);
    return row;
}

void TakeListModel::retire(TakeRow* gone)
{
    // Cuts the row's signals to the model, so an edit through a delegate that still holds it no
    // longer queues a rebuild. The row stays a child of the model.
    gone->disconnect(this);
    retired_.append(gone);
}

void TakeListModel::apply(QList<Wanted> wanted)
{
    applyKeyed(
        rows_, std::move(wanted), [](const TakeRow* row) { return row->key(); },
        [this](Wanted&& target) { return makeRow(std::move(target)); },
        [](TakeRow* row, Wanted&& target) -> ChangedRoles {
            // The old kind must be read before update() overwrites it. It changes under the same
            // key when a queued retranscription starts.
            const bool kindChanged = row->kind() != int(target.data.kind);
            row->update(target.data, target.text, target.revision);
            // A kept row has the same object and key, so the kind is the only role that can
            // change; its other values reach the view through the row's own signals.
            if (!kindChanged) return std::nullopt;
            return QList<int>{KindRole};
        },
        [this](TakeRow* gone) { retire(gone); });
}

void TakeListModel::replace(QList<Wanted> wanted)
{
    // The rows may change only between the begin and end calls. None is reused here, so each row
    // of the new report starts with a fresh field.
    beginResetModel();
    for (TakeRow* gone : std::as_const(rows_)) retire(gone);
    rows_.clear();
    for (Wanted& target : wanted) rows_.append(makeRow(std::move(target)));
    endResetModel();
}

} // namespace parlavox::screens
