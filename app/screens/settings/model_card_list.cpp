/*
 * Turns the models of one kind into rows of display values for a settings view, and sends button
 * presses and taps on those rows back to the controller. Data flows through refresh(): a followed
 * state signal, a language change, a new controller or a new kind leads there, the cards are
 * rebuilt from the controller's entries, compared with rows_ and announced where they differ.
 * data() then just looks values up in rows_. Actions run as detached tasks, and what they change
 * in the app state returns through the signals that follow() connects.
 */
#include "app/screens/settings/model_card_list.h"

#include "app/application/app_state.h"
#include "app/core/async.h"
#include "app/kit/translator.h"
#include "app/models/format_byte_size.h"
#include "app/screens/settings/model_card.h"

#include <QQmlEngine>

namespace parlavox::screens {

using models::ModelAvailability;

ModelCardList::ModelCardList(QObject* parent) : QAbstractListModel(parent) {}

ModelCardList::ModelCardList(ModelsViewController* controller, models::ModelKind kind, QQmlEngine* engine,
                             QObject* parent)
    : QAbstractListModel(parent), kind_(kind), engine_(engine)
{
    // Without an engine there is no translator to listen to, so a change of language does not
    // trigger a refresh.
    if (engine) {
        connect(kit::Translator::forEngine(engine), &kit::Translator::localeChanged, this, &ModelCardList::refresh);
    }
    // Comes last because the refresh() inside it reads kind_ and engine_. A null controller equals
    // the initial controller_, so the call returns early and the list stays empty.
    setController(controller);
}

const QObject* ModelCardList::translationContext() const
{
    // engine_ is a QPointer and turns null when the engine is destroyed; from then on the list
    // itself serves as the context.
    return engine_ ? static_cast<const QObject*>(engine_.data()) : this;
}

void ModelCardList::setController(ModelsViewController* controller)
{
    if (controller_ == controller) return;
    controller_ = controller;
    // Needs the new controller_ already in place, since it connects to that controller's app
    // state. The rows are rebuilt before controllerChanged, so its listeners see the new cards.
    follow();
    refresh();
    emit controllerChanged();
}

QString ModelCardList::kindName() const
{
    return models::modelKindName(kind_);
}

void ModelCardList::setKindName(const QString& name)
{
    // Any name other than "instruct", a misspelt one included, selects transcription.
    const models::ModelKind kind = name == QLatin1String("instruct") ? models::ModelKind::instruct
                                                                     : models::ModelKind::transcription;
    if (kind == kind_) return;
    kind_ = kind;
    refresh();
    emit kindChanged();
}

void ModelCardList::follow()
{
    // Two controllers may share one app state, so old connections left in place would make each
    // signal refresh the list twice.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    if (!controller_) return;
    application::AppState* state = &controller_->appState();
    // Connections end with this list, so a closed window is never written into.
    for (auto signal :
         {&application::AppState::modelStatesChanged, &application::AppState::selectedModelChanged,
          &application::AppState::preferredInstructModelChanged, &application::AppState::isDownloadingModelChanged,
          &application::AppState::isCheckingIntegrityChanged, &application::AppState::preferredFormattingModeChanged}) {
        connections_ << connect(state, signal, this, &ModelCardList::refresh);
    }
}

QList<ModelCardEntry> ModelCardList::entries() const
{
    if (!controller_) return {};
    return kind_ == models::ModelKind::instruct ? controller_->instructEntries() : controller_->transcriptionEntries();
}

// Applies to the whole list: instruct cards can be chosen just while the formatting mode is ai,
// which is why follow() also listens to preferredFormattingModeChanged.
bool ModelCardList::selectable() const
{
    if (!controller_) return false;
    return kind_ == models::ModelKind::transcription
        || controller_->appState().preferredFormattingMode() == core::ReportFormattingMode::ai;
}

// Builds the complete set of values for one row. The keys must match the names in roleNames(),
// because data() finds a value by role name; a key missing here reads as an invalid QVariant in
// the view.
ModelCardList::Card ModelCardList::cardOf(const ModelCardEntry& entry, bool selectable) const
{
    const models::ModelState& s = entry.state;
    const models::ModelDescriptor& d = s.descriptor();
    const ModelAvailability a = s.availability();
    const bool withProgress = a == ModelAvailability::downloading || a == ModelAvailability::paused;
    QVariantList actions;
    for (ModelCardAction action : modelCardActions(s)) {
        const QString name = modelCardActionName(action);
        // The action name serves both as the identifier that runAction() parses back and as the
        // end of the translation key: "pause" gives "modelAction_pause".
        actions << QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("label"), kit::translateKey(translationContext(), QStringLiteral("modelAction_") + name)},
            {QStringLiteral("kind"), modelCardActionKind(action, s)},
            {QStringLiteral("enabled"), !entry.locked}};
    }
    QVariantMap v;
    v[QStringLiteral("modelId")] = d.id;
    v[QStringLiteral("title")] = kit::translateKey(translationContext(), QStringLiteral("model_") + d.id);
    v[QStringLiteral("subtitle")] = models::formatByteSize(d.sizeBytes) + QStringLiteral(" · ")
        + kit::translateKey(translationContext(), QStringLiteral("modelDescription_") + d.id);
    v[QStringLiteral("status")] = modelStatusDot(a);
    v[QStringLiteral("statusLabel")] = kit::translateKey(translationContext(),
                                                         QStringLiteral("modelStatus_") + modelStatusWord(a));
    v[QStringLiteral("statusReady")] = a == ModelAvailability::ready;
    v[QStringLiteral("selected")] = entry.selected;
    // "In use" only for a model that can be: the writing model named while it is not downloaded
    // carries no such badge.
    v[QStringLiteral("selectedLabel")] = entry.selected && a == ModelAvailability::ready
        ? kit::translateKey(translationContext(), QStringLiteral("modelSelected"))
        : QString();
    v[QStringLiteral("hasProgress")] = withProgress;
    // A downloading or paused model that reports no progress yet shows 0.0.
    v[QStringLiteral("progress")] = withProgress ? s.progress().value_or(0.0) : 0.0;
    if (withProgress) {
        const ModelProgressText text = modelProgressText(s);
        v[QStringLiteral("progressText")] = kit::translate(translationContext(), text.key, text.named);
    } else {
        v[QStringLiteral("progressText")] = QString();
    }
    const std::optional<QString> explanationKey = modelExplanationKey(s);
    v[QStringLiteral("explanation")] = explanationKey ? kit::translateKey(translationContext(), *explanationKey)
                                                      : QString();
    // Both conditions must hold: the list accepts a choice, and this card is unlocked, idle and
    // not yet selected. tap() relies on this stored value.
    v[QStringLiteral("tappable")] = selectable && entry.canSelect();
    v[QStringLiteral("actions")] = actions;
    // Shown while verifying, and then just when the card has no buttons to offer.
    v[QStringLiteral("spinner")] = actions.isEmpty() && a == ModelAvailability::verifying;
    return Card{entry, v};
}

void ModelCardList::refresh()
{
    const QList<ModelCardEntry> list = entries();
    const bool canSelect = selectable();
    QList<Card> next;
    for (const ModelCardEntry& e : list) next << cardOf(e, canSelect);
    // A different number of rows resets the model; with equal numbers the rows are compared by
    // position. Switching between two kinds of three models each therefore gives up to three
    // dataChanged signals and no reset.
    if (next.size() != rows_.size()) {
        beginResetModel();
        rows_ = next;
        endResetModel();
        emit countChanged();
    } else {
        for (qsizetype i = 0; i < next.size(); ++i) {
            const bool changed = !(next[i] == rows_[i]);
            // Stored even when nothing visible changed: Card equality looks at values alone, while
            // runAction() and tap() read the entry, which must be current. It also precedes the
            // signal, because a view reads data() while handling it.
            rows_[i] = next[i];
            if (changed) emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    const StorageUse use = storageUseOf(list);
    const QString caption = kit::translate(translationContext(), QStringLiteral("settingsStorageCaption"),
                                           {{QStringLiteral("used"), models::formatByteSize(use.used)}});
    const QString badge = use.used > 0 ? models::formatByteSize(use.used) : QString();
    // Caption, fraction and badge share one signal, so all three are stored before it is sent. At
    // 0 bytes used the badge is empty, but the caption still states the size.
    if (caption != storageCaption_ || use.fraction() != storageFraction_ || badge != badge_) {
        storageCaption_ = caption;
        storageFraction_ = use.fraction();
        badge_ = badge;
        emit summaryChanged();
    }
}

int ModelCardList::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QHash<int, QByteArray> ModelCardList::roleNames() const
{
    return {{ModelIdRole, "modelId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {StatusRole, "status"},
            {StatusLabelRole, "statusLabel"},
            {StatusReadyRole, "statusReady"},
            {SelectedRole, "selected"},
            {SelectedLabelRole, "selectedLabel"},
            {HasProgressRole, "hasProgress"},
            {ProgressRole, "progress"},
            {ProgressTextRole, "progressText"},
            {ExplanationRole, "explanation"},
            {TappableRole, "tappable"},
            {ActionsRole, "actions"},
            {SpinnerRole, "spinner"}};
}

QVariant ModelCardList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    // A role outside roleNames(), such as Qt::DisplayRole, yields a name no card uses and so an
    // invalid QVariant.
    const QByteArray name = roleNames().value(role);
    return rows_.at(index.row()).values.value(QString::fromLatin1(name));
}

// Checks the request against the stored entry rather than relying on the button: the row must
// exist, the name must parse, the card must be unlocked and the action must be among those its
// state offers. A press that arrives after the state moved on is dropped silently.
void ModelCardList::runAction(int row, const QString& action)
{
    if (!controller_ || row < 0 || row >= rows_.size()) return;
    const ModelCardEntry& entry = rows_.at(row).entry;
    const std::optional<ModelCardAction> a = parseModelCardAction(action);
    if (!a || entry.locked || !modelCardActions(entry.state).contains(*a)) return;
    // Copied because starting the action can change the app state and run refresh() at once, which
    // replaces rows_ and leaves entry dangling.
    const models::ModelDescriptor d = entry.state.descriptor();
    ModelsViewController* c = controller_;
    const QString what = QStringLiteral("Model action %1 of %2").arg(action, d.id);
    switch (*a) {
    case ModelCardAction::download:
    // Resuming takes the same path as a first download.
    case ModelCardAction::resume: core::startDetached(c->download(d), what); break;
    // Pausing is a plain call with no task to detach.
    case ModelCardAction::pause: c->pause(d); break;
    case ModelCardAction::cancel: core::startDetached(c->cancelDownload(d), what); break;
    case ModelCardAction::verify: core::startDetached(c->verify(d), what); break;
    case ModelCardAction::delete_: core::startDetached(c->deleteModel(d), what); break;
    }
}

void ModelCardList::tap(int row)
{
    if (!controller_ || row < 0 || row >= rows_.size()) return;
    // Reads what the view was shown, so a tap obeys the same rule as the card's appearance.
    if (!rows_.at(row).values.value(QStringLiteral("tappable")).toBool()) return;
    // A copy for the same reason as in runAction(): a refresh may replace the row.
    const models::ModelDescriptor d = rows_.at(row).entry.state.descriptor();
    ModelsViewController* c = controller_;
    const QString what = QStringLiteral("Selecting model %1").arg(d.id);
    // For an instruct model a tap stores the choice and also starts its download; a transcription
    // model goes through the activation callback.
    if (kind_ == models::ModelKind::instruct) {
        core::startDetached(c->selectFormattingModel(d), what);
    } else {
        core::startDetached(c->activate(d), what);
    }
}

} // namespace parlavox::screens
