#pragma once

#include "app/core/settings_enums.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace parlavox::desktop {

enum class DictationInsertionStatus {
    delivered,
    noTarget,
    targetGone,
    notTrusted,
    secureInput,
    refusedPassword,
    foregroundDenied,
    clipboardBusy,
    failed,
};

QString dictationInsertionStatusName(DictationInsertionStatus status);
// The value with exactly that name, or none.
std::optional<DictationInsertionStatus> parseDictationInsertionStatus(const QString& text);
// The translation key that describes the status to the user.
QString dictationInsertionDescriptionKey(DictationInsertionStatus status);
// The key that describes a delivery stopped part-way, with the arguments "count" (characters
// inserted) and "total".
QString dictationInsertionPartialDescriptionKey();

// The outcome of one delivery. Held by shared pointer: results compare by identity.
struct DictationInsertionResult {
    DictationInsertionStatus status = DictationInsertionStatus::failed;
    QString appName;
    core::DictationDeliveryMode mode = core::DictationDeliveryMode::paste;
    // A delivery stopped part-way: the characters that reached the target (its text's first
    // ones) out of the characters of the text; 0 when none did or the Runner did not say.
    qsizetype inserted = 0;
    qsizetype total = 0;

    bool isDelivered() const { return status == DictationInsertionStatus::delivered; }
    bool isPartial() const { return !isDelivered() && inserted > 0; }
    // DictationInsertionResult{delivered, app: "Gedit", mode: paste}
    QString toString() const;

    // An unknown or absent status reads failed, an absent name "", an unknown mode paste, an
    // absent or negative "inserted" 0.
    static DictationInsertionResult fromMap(const QVariantMap& map);
};

using DictationInsertionResultPtr = std::shared_ptr<const DictationInsertionResult>;

// The fixed results the App reports itself (appName "", mode paste), one shared value each.
const DictationInsertionResultPtr& notTrustedResult();
const DictationInsertionResultPtr& targetGoneResult();
const DictationInsertionResultPtr& failedResult();

// The Runner's accessibility state for delivery; all false when it does not answer.
struct AccessibilityStatus {
    bool supported = false;
    bool trusted = false;
    bool canPrompt = false;

    static AccessibilityStatus fromMap(const QVariantMap& map);
    bool operator==(const AccessibilityStatus&) const = default;
};

} // namespace parlavox::desktop
