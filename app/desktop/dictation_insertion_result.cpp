/*
 * Turns the Runner's delivery and accessibility replies into typed values, and maps each status to
 * its wire name and its translation key. Both mappings are arrays indexed by the numeric value of
 * DictationInsertionStatus, so the enum's order in the header and the order of the two arrays form
 * one contract. Reading is tolerant: a reply with missing or odd entries still yields a complete
 * result, with failed as the fallback status. The results that the App reports itself are built
 * once and then shared.
 */
#include "app/desktop/dictation_insertion_result.h"

#include "app/desktop/native_channel.h"

#include <array>

namespace parlavox::desktop {

namespace {
// Entry i is the name of enum value i: targetGone is 2 and reads "targetGone". A status inserted
// in the enum but not here, or at another place, would shift the names after it in both directions
// of the conversion.
constexpr std::array<const char*, 9> statusNames{"delivered",        "noTarget",      "targetGone",
                                                 "notTrusted",       "secureInput",   "refusedPassword",
                                                 "foregroundDenied", "clipboardBusy", "failed"};
// Same index as statusNames, so both arrays have to change together with the enum.
constexpr std::array<const char*, 9> descriptionKeys{"dictationInsertDeliveredLabel",
                                                     "dictationInsertNoTargetDescription",
                                                     "dictationInsertTargetGoneDescription",
                                                     "dictationInsertNotTrustedDescription",
                                                     "dictationInsertSecureInputDescription",
                                                     "dictationInsertPasswordDescription",
                                                     "dictationInsertForegroundDeniedDescription",
                                                     "dictationInsertClipboardBusyDescription",
                                                     "dictationInsertErrorDescription"};

// Leaves inserted and total at 0, so such a result is not partial.
DictationInsertionResultPtr fixedResult(DictationInsertionStatus status)
{
    return std::make_shared<const DictationInsertionResult>(
        DictationInsertionResult{status, QString(), core::DictationDeliveryMode::paste});
}
} // namespace

QString dictationInsertionStatusName(DictationInsertionStatus status)
{
    // The checked at() throws std::out_of_range for a value cast from outside the enum instead of
    // reading past the array.
    return QString::fromLatin1(statusNames.at(static_cast<size_t>(status)));
}

std::optional<DictationInsertionStatus> parseDictationInsertionStatus(const QString& text)
{
    for (size_t i = 0; i < statusNames.size(); ++i) {
        // The comparison is case-sensitive, so "Delivered" finds nothing.
        if (text == QLatin1String(statusNames[i])) return static_cast<DictationInsertionStatus>(i);
    }
    return std::nullopt;
}

QString dictationInsertionDescriptionKey(DictationInsertionStatus status)
{
    return QString::fromLatin1(descriptionKeys.at(static_cast<size_t>(status)));
}

QString dictationInsertionPartialDescriptionKey()
{
    return QStringLiteral("dictationInsertPartialDescription");
}

QString DictationInsertionResult::toString() const
{
    return QStringLiteral("DictationInsertionResult{") + dictationInsertionStatusName(status)
        + QStringLiteral(", app: \"") + appName + QStringLiteral("\", mode: ") + core::enumName(mode)
        + QLatin1Char('}');
}

DictationInsertionResult DictationInsertionResult::fromMap(const QVariantMap& map)
{
    DictationInsertionResult result;
    // Two fallbacks in a row: one for an absent status text, one for a text that names no status.
    result.status = parseDictationInsertionStatus(optionalText(map, QStringLiteral("status")).value_or(QString()))
                        .value_or(DictationInsertionStatus::failed);
    result.appName = optionalText(map, QStringLiteral("appName")).value_or(QString());
    const QVariant mode = map.value(QStringLiteral("mode"));
    // The type is tested first, since toString() would also turn a number into text.
    result.mode = mode.typeId() == QMetaType::QString
        ? core::parseEnum<core::DictationDeliveryMode>(mode.toString()).value_or(core::DictationDeliveryMode::paste)
        : core::DictationDeliveryMode::paste;
    const QVariant inserted = map.value(QStringLiteral("inserted"));
    bool ok = false;
    const qlonglong count = inserted.toLongLong(&ok);
    // A string is refused here because toLongLong also accepts text such as "12" with ok set. For
    // {status: "clipboardBusy", inserted: 12} the result has inserted 12 and is partial; with
    // "inserted" absent, ok is false and the count stays 0. The field total is not read from the
    // map and stays 0.
    if (ok && count > 0 && inserted.typeId() != QMetaType::QString) result.inserted = count;
    return result;
}

const DictationInsertionResultPtr& notTrustedResult()
{
    // Built on the first call and kept until the program ends, so pointers from two calls compare
    // equal.
    static const DictationInsertionResultPtr result = fixedResult(DictationInsertionStatus::notTrusted);
    return result;
}

const DictationInsertionResultPtr& targetGoneResult()
{
    static const DictationInsertionResultPtr result = fixedResult(DictationInsertionStatus::targetGone);
    return result;
}

const DictationInsertionResultPtr& failedResult()
{
    static const DictationInsertionResultPtr result = fixedResult(DictationInsertionStatus::failed);
    return result;
}

AccessibilityStatus AccessibilityStatus::fromMap(const QVariantMap& map)
{
    return AccessibilityStatus{optionalBool(map, QStringLiteral("supported")),
                               optionalBool(map, QStringLiteral("trusted")),
                               optionalBool(map, QStringLiteral("canPrompt"))};
}

} // namespace parlavox::desktop
