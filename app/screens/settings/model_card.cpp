/*
 * Works out what a model card shows from the model's state alone: its buttons and their colours,
 * status dot and word, explanation, progress line and storage use. The functions keep nothing
 * between calls, so a card is brought up to date by calling them again with the new state. Actions
 * can travel as plain names, with modelCardActionName and parseModelCardAction as the two
 * directions.
 */
#include "app/screens/settings/model_card.h"

#include "app/kit/px_enums.h"
#include "app/models/format_byte_size.h"

#include <algorithm>
#include <cmath>

namespace parlavox::screens {

using models::ModelAvailability;
using models::ModelOrigin;

QString modelCardActionName(ModelCardAction action)
{
    switch (action) {
    case ModelCardAction::download: return QStringLiteral("download");
    case ModelCardAction::resume: return QStringLiteral("resume");
    case ModelCardAction::pause: return QStringLiteral("pause");
    case ModelCardAction::cancel: return QStringLiteral("cancel");
    case ModelCardAction::verify: return QStringLiteral("verify");
    case ModelCardAction::delete_: return QStringLiteral("delete");
    }
    return {};
}

std::optional<ModelCardAction> parseModelCardAction(const QString& name)
{
    // Compares against modelCardActionName, so the spelling lives in one place and "delete" finds
    // delete_. A new action must be added to this list too, or its name will not parse.
    for (ModelCardAction a : {ModelCardAction::download, ModelCardAction::resume, ModelCardAction::pause,
                              ModelCardAction::cancel, ModelCardAction::verify, ModelCardAction::delete_}) {
        if (modelCardActionName(a) == name) return a;
    }
    return std::nullopt;
}

QList<ModelCardAction> modelCardActions(const models::ModelState& state)
{
    using A = ModelCardAction;
    const ModelOrigin origin = state.origin();
    // Availability decides first; the origin counts only for corrupted, ready and missing models.
    switch (state.availability()) {
    case ModelAvailability::downloading: return {A::pause, A::cancel};
    case ModelAvailability::verifying: return {};
    case ModelAvailability::paused: return {A::resume, A::cancel};
    case ModelAvailability::corrupted:
        // A damaged file can be fetched again whatever its origin, but deleting is offered only
        // for what was downloaded.
        return origin == ModelOrigin::downloaded ? QList<A>{A::download, A::delete_} : QList<A>{A::download};
    case ModelAvailability::ready:
    // Ready and missing share the choice by origin: with origin none the card offers a download,
    // and a bundled model can be verified but not deleted.
    case ModelAvailability::missing:
        switch (origin) {
        case ModelOrigin::none: return {A::download};
        case ModelOrigin::downloaded: return {A::verify, A::delete_};
        case ModelOrigin::bundled: return {A::verify};
        }
    }
    return {};
}

int modelCardActionKind(ModelCardAction action, const models::ModelState& state)
{
    switch (action) {
    case ModelCardAction::download:
        // On a damaged model the same button replaces a broken file, so it takes the warning
        // colour.
        return state.availability() == ModelAvailability::corrupted ? kit::PxButtonKind::Danger
                                                                    : kit::PxButtonKind::Accent;
    case ModelCardAction::resume: return kit::PxButtonKind::Accent;
    case ModelCardAction::cancel: return kit::PxButtonKind::Danger;
    case ModelCardAction::pause:
    case ModelCardAction::verify:
    case ModelCardAction::delete_: return kit::PxButtonKind::Neutral;
    }
    return kit::PxButtonKind::Neutral;
}

int modelStatusDot(ModelAvailability availability)
{
    switch (availability) {
    case ModelAvailability::downloading: return kit::PxStatus::Working;
    case ModelAvailability::paused: return kit::PxStatus::Waiting;
    case ModelAvailability::verifying: return kit::PxStatus::Verifying;
    case ModelAvailability::corrupted: return kit::PxStatus::Corrupt;
    case ModelAvailability::ready: return kit::PxStatus::Ready;
    // Shares the waiting dot with paused; the status word tells the two apart.
    case ModelAvailability::missing: return kit::PxStatus::Waiting;
    }
    return kit::PxStatus::Waiting;
}

QString modelStatusWord(ModelAvailability availability)
{
    // Only this word differs from the availability's own name, so the matching text key must end
    // in "corrupt".
    return availability == ModelAvailability::corrupted ? QStringLiteral("corrupt")
                                                        : models::modelAvailabilityName(availability);
}

std::optional<QString> modelExplanationKey(const models::ModelState& state)
{
    // Damage is explained before any recorded failure is looked at.
    if (state.availability() == ModelAvailability::corrupted) return QStringLiteral("modelCorruptExplanation");
    const std::optional<models::ModelFailure>& failure = state.failure();
    // A failure still recorded on a model that is, say, ready or downloading again is not shown.
    if (state.availability() != ModelAvailability::missing || !failure
        || failure->kind == models::ModelFailureKind::cancelled) {
        return std::nullopt;
    }
    return QStringLiteral("modelError_") + models::modelFailureKindName(failure->kind);
}

ModelProgressText modelProgressText(const models::ModelState& state)
{
    const qint64 size = state.descriptor().sizeBytes;
    // A state without progress counts as nothing done yet.
    const double progress = state.progress().value_or(0.0);
    // Rounded to the nearest byte, not cut off: a size of 10 at progress 0.29 gives 2.9, shown as
    // 3. At 0.25, a model of 2,000,000,000 bytes has 500,000,000 done.
    const auto done = static_cast<qint64>(std::llround(static_cast<double>(size) * progress));
    return {state.availability() == ModelAvailability::paused ? QStringLiteral("modelDownloadPaused")
                                                              : QStringLiteral("modelDownloadProgress"),
            {{QStringLiteral("done"), models::formatByteSize(done)},
             {QStringLiteral("total"), models::formatByteSize(size)}}};
}

double StorageUse::fraction() const
{
    // Covers an empty list and avoids a division by zero.
    if (total <= 0) return 0.0;
    // Installed files can be larger than the catalogue says: 120 used of 100 would give 1.2 and is
    // held at 1.0.
    return std::clamp(static_cast<double>(used) / static_cast<double>(total), 0.0, 1.0);
}

StorageUse storageUseOf(const QList<ModelCardEntry>& entries)
{
    StorageUse use;
    for (const ModelCardEntry& e : entries) {
        use.used += e.installedSize();
        // Each card adds its full catalogue size, installed or not, so the total is what the whole
        // list would take.
        use.total += e.state.descriptor().sizeBytes;
    }
    return use;
}

} // namespace parlavox::screens
