/*
 * Derives the banner's visibility, text and retry state afresh from the app state and the
 * translator at each read, so a store or locale change only has to emit changed() for the
 * properties to be read again.
 */
#include "app/screens/dashboard/report_store_banner.h"

#include "app/kit/translator.h"

namespace parlavox::screens {

ReportStoreBanner::ReportStoreBanner(application::AppState& state, kit::Translator& translator, QObject* parent)
    : QObject(parent), state_(state), translator_(translator)
{
    addSubscription(connect(&state_, &application::AppState::reportStoreChanged, this, &ReportStoreBanner::changed));
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, &ReportStoreBanner::changed));
}

bool ReportStoreBanner::shown() const
{
    return state_.newWorkRefusal().has_value() || state_.reportStore().writeFailure.has_value();
}

QString ReportStoreBanner::message() const
{
    // A refusal of new work wins over a failed write: with both set, only the refusal is told.
    // These two tests mirror shown(), so a shown banner gets its text from one of them.
    if (const std::optional<QString> reason = state_.newWorkRefusal()) {
        return translator_.translateKey(QStringLiteral("reportStoreUnavailableTitle")) + QLatin1Char(' ')
            + translator_.translateKey(*reason);
    }
    // The reason says what was not saved; a title before it would only repeat it.
    if (const std::optional<QString> reason = state_.reportStore().writeFailure)
        return translator_.translateKey(*reason);
    return {};
}

QString ReportStoreBanner::retryLabel() const
{
    return translator_.translateKey(QStringLiteral("commonRetry"));
}

bool ReportStoreBanner::canRetry() const
{
    return !state_.reportStore().askingKeychain;
}

} // namespace parlavox::screens
