/*
 * Carries the text of a dictation into the application it is meant for. armForDictation() decides
 * from the settings and the accessibility status whether and how to deliver, and keeps that
 * decision in arming_. takeArming() hands it over, and handleOutcome() uses it to lay out, check
 * and deliver the text before giving the target token back. An arming that is not used goes back
 * through releaseArming(). Results pass through report(), which stores and logs them and shows a
 * notice for those not fully delivered.
 */
#include "app/desktop/dictation_delivery_service.h"

#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/desktop/dictation_target_client.h"

#include <algorithm>
#include <exception>

namespace parlavox::desktop {

namespace {
const QString errorTitleKey = QStringLiteral("dictationInsertErrorTitle");
const QString partialTitleKey = QStringLiteral("dictationInsertPartialTitle");

} // namespace

DictationDeliveryService::DictationDeliveryService(Settings settings, DictationTargetClient& client, LayOut layOut,
                                                   core::AppNotices& notices, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), client_(client), layOut_(std::move(layOut)), notices_(notices)
{}

// The previous arming is released first; otherwise the assignment below would overwrite its token
// and nothing would give it back.
QCoro::Task<> DictationDeliveryService::armForDictation()
{
    auto releasing = releaseArming();
    co_await releasing;
    auto arming = armTarget();
    arming_ = co_await arming;
}

// Leaves arming_ empty, so a token has one holder at a time and a second call gets nothing.
std::optional<core::DictationTargetArming> DictationDeliveryService::takeArming()
{
    return std::exchange(arming_, std::nullopt);
}

QCoro::Task<> DictationDeliveryService::releaseArming()
{
    // Taken before the await, so a second call made while the release is still running finds no
    // arming and does not release the token twice.
    const auto arming = takeArming();
    if (!arming || !arming->token) co_return;
    auto releasing = client_.releaseDictationTarget(*arming->token);
    co_await releasing;
}

// No value means that this dictation will not be delivered. A switched-off setting or an
// unsupported platform passes silently, a missing permission is reported to the user, and a failed
// capture is only logged.
QCoro::Task<std::optional<core::DictationTargetArming>> DictationDeliveryService::armTarget()
{
    if (!settings_.insertIntoActiveApp.value()) co_return std::nullopt;
    auto probing = client_.probeDictationTarget();
    const AccessibilityStatus status = co_await probing;
    if (!status.supported) co_return std::nullopt;
    if (!status.trusted) {
        report(notTrustedResult());
        co_return std::nullopt;
    }
    core::DictationTargetArming arming;
    // The choices are copied now, so a settings change made during the dictation does not affect
    // it.
    arming.policy = settings_.targetPolicy.value();
    arming.mode = settings_.deliveryMode.value();
    if (settings_.formatInsertion.value()) arming.formatting = settings_.formattingMode.value();
    // This policy picks its target only at delivery, so the arming carries no token and
    // deliverText() skips the validity check.
    if (arming.policy == core::DictationTargetPolicy::frontmostAtInsert) co_return arming;
    auto capturing = client_.captureDictationTarget();
    arming.token = co_await capturing;
    if (!arming.token) {
        core::AppLogger::instance().info(
            QStringLiteral("No application to deliver this dictation to: nothing other than Parlavox is in front"));
        co_return std::nullopt;
    }
    co_return arming;
}

QCoro::Task<> DictationDeliveryService::handleOutcome(std::optional<core::DictationTargetArming> arming, QString text)
{
    if (!arming) co_return;
    // A coroutine cannot await inside a catch handler, so an error thrown while reporting is kept
    // here and rethrown once the token has been released.
    std::exception_ptr failure;
    try {
        auto delivering = deliverText(*arming, text);
        co_await delivering;
    } catch (...) {
        core::AppLogger::instance().error(QStringLiteral("Dictation delivery failed"),
                                          core::failureText(std::current_exception()));
        try {
            report(failedResult());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reached after success and failure alike, so the token is given back either way.
    if (arming->token) {
        auto releasing = client_.releaseDictationTarget(*arming->token);
        co_await releasing;
    }
    if (failure) std::rethrow_exception(failure);
}

// Each early exit leaves the token alone, since handleOutcome() releases it afterwards.
QCoro::Task<> DictationDeliveryService::deliverText(core::DictationTargetArming arming, QString text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        core::AppLogger::instance().info(QStringLiteral("Dictation delivery skipped: the take has no text"));
        co_return;
    }
    if (arming.formatting) {
        auto layingOut = layOut_(trimmed, *arming.formatting);
        const QString laidOut = co_await layingOut;
        trimmed = laidOut.trimmed();
    }
    // Asked after the layout rather than before, because the target may disappear while the layout
    // is awaited.
    if (arming.token) {
        auto checking = client_.isDictationTargetValid(*arming.token);
        const bool valid = co_await checking;
        if (!valid) {
            report(targetGoneResult());
            co_return;
        }
    }
    auto delivering = client_.deliverDictation(arming.mode, trimmed + QLatin1Char(' '), arming.token);
    DictationInsertionResultPtr result = co_await delivering;
    if (result->inserted > 0) {
        // Counted against the text as the user dictated it, without the separating space.
        auto partial = std::make_shared<DictationInsertionResult>(*result);
        // Counts code points, so an emoji stored as two UTF-16 units counts once. "Hello" is sent
        // as 6 characters with its space; if 6 come back as inserted, the cap below turns that
        // into 5 of 5.
        partial->total = trimmed.toStdU32String().size();
        partial->inserted = std::min(partial->inserted, partial->total);
        result = partial;
    }
    report(result);
}

// Sorts a result into delivered, partial or failed, in that order: the first is only logged, the
// other two also raise an error notice.
void DictationDeliveryService::report(const DictationInsertionResultPtr& result)
{
    // Set before the branches, so observers of lastResult_ learn of failures as well as
    // deliveries.
    lastResult_.setValue(result);
    if (result->isDelivered()) {
        core::AppLogger::instance().info(QStringLiteral("Dictation delivered to \"") + result->appName
                                         + QStringLiteral("\" (") + core::enumName(result->mode) + QLatin1Char(')'));
        return;
    }
    if (result->isPartial()) {
        core::AppLogger::instance().warning(QStringLiteral("Dictation delivered in part: %1 of %2 characters, then ")
                                                .arg(result->inserted)
                                                .arg(result->total)
                                            + result->toString());
        notices_.pushError(partialTitleKey, dictationInsertionPartialDescriptionKey(),
                           {{QStringLiteral("count"), result->inserted}, {QStringLiteral("total"), result->total}});
        return;
    }
    core::AppLogger::instance().warning(QStringLiteral("Dictation not delivered: ") + result->toString());
    notices_.pushError(errorTitleKey, dictationInsertionDescriptionKey(result->status));
}

// Stops reactions and subscriptions only; an arming still held needs an awaited releaseArming().
void DictationDeliveryService::dispose()
{
    ReactiveController::dispose();
}

} // namespace parlavox::desktop
