#include "app/screens/dashboard/kept_takes_offer.h"

#include "app/application/kept_takes.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/kit/translator.h"

namespace parlavox::screens {

KeptTakesOffer::KeptTakesOffer(application::KeptTakes& takes, core::AppNotices& notices, kit::Translator& translator,
                               QObject* parent)
    : QObject(parent), takes_(takes), notices_(notices), translator_(translator)
{
    addSubscription(connect(&notices_, &core::AppNotices::noticesChanged, this, &KeptTakesOffer::changed));
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, &KeptTakesOffer::changed));
}

bool KeptTakesOffer::offered() const
{
    const std::optional<core::AppNotice> latest = notices_.latest();
    return latest && takes_.concerns(*latest);
}

QString KeptTakesOffer::addLabel() const
{
    return translator_.translateKey(QStringLiteral("keptTakesAddToReport"));
}

QString KeptTakesOffer::discardLabel() const
{
    return translator_.translateKey(QStringLiteral("keptTakesDiscard"));
}

QCoro::Task<> KeptTakesOffer::addToReport()
{
    if (!offered()) co_return;
    notices_.dismissLatest();
    // Kept by the application, not by this page: the import goes on if the page goes.
    auto adding = takes_.addToReport(translator_.currentLanguageCode(),
                                     translator_.translateKey(QStringLiteral("createNewReportDefaultTitle")));
    co_await adding;
}

void KeptTakesOffer::add()
{
    core::startDetached(addToReport(), QStringLiteral("Adding the kept takes to a report"));
}

void KeptTakesOffer::discard()
{
    if (!offered()) return;
    notices_.dismissLatest();
    takes_.discard();
}

} // namespace parlavox::screens
