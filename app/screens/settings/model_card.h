#pragma once

#include "app/models/model_state.h"
#include "app/screens/settings/models_view_controller.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace parlavox::screens {

// The buttons a model card may offer; a label is "modelAction_" + the name.
enum class ModelCardAction { download, resume, pause, cancel, verify, delete_ };
QString modelCardActionName(ModelCardAction action);
std::optional<ModelCardAction> parseModelCardAction(const QString& name);

// The buttons of a state, in the order shown.
QList<ModelCardAction> modelCardActions(const models::ModelState& state);
// The kit's PxButtonKind value of a button on a card in that state.
int modelCardActionKind(ModelCardAction action, const models::ModelState& state);
// The kit's PxStatus value and the "modelStatus_" suffix of an availability.
int modelStatusDot(models::ModelAvailability availability);
QString modelStatusWord(models::ModelAvailability availability);
// What the card explains in place of its description: a damaged file, or why the last
// download of a missing model failed ("modelError_" + the failure's kind; a cancel is no
// failure). None otherwise.
std::optional<QString> modelExplanationKey(const models::ModelState& state);

// The progress line of a downloading or paused card: the key and its arguments done and total,
// both based on the catalogue size.
struct ModelProgressText {
    QString key;
    QVariantMap named;
};
ModelProgressText modelProgressText(const models::ModelState& state);

// The used bytes of a list of cards (what the app downloaded) against their catalogue sizes.
struct StorageUse {
    qint64 used = 0;
    qint64 total = 0;
    // 0 when total is 0; at most 1.
    double fraction() const;
};
StorageUse storageUseOf(const QList<ModelCardEntry>& entries);

} // namespace parlavox::screens
