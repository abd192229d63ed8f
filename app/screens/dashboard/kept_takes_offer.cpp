/*
 * Turns the latest notice into an offer to add or discard kept takes, and words the notice about
 * takes left over. Nothing is cached: offered(), the labels and describe() read the notices,
 * takes, reports and translator on each call, and changed() tells the view to ask again. add() and
 * discard() start coroutines detached; each checks offered() first and dismisses the notice before
 * it touches the takes.
 */
#include "app/screens/dashboard/kept_takes_offer.h"

#include "app/application/app_state.h"
#include "app/application/kept_takes.h"
#include "app/audio/audio_importer.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "app/kit/translator.h"

namespace parlavox::screens {

KeptTakesOffer::KeptTakesOffer(application::AppState& state, application::KeptTakes& takes, core::AppNotices& notices,
                               kit::Translator& translator, Confirm confirm, QObject* parent)
    : QObject(parent), state_(state), takes_(takes), notices_(notices), translator_(translator),
      confirm_(std::move(confirm))
{
    addSubscription(connect(&notices_, &core::AppNotices::noticesChanged, this, &KeptTakesOffer::changed));
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, &KeptTakesOffer::changed));
    // Where the takes go, and whether any is left to offer, follow the reports, the selection
    // and the queue (a take whose transcription failed leaves it after its notice).
    observe(state_.reportsBindable(), [this] { emit changed(); });
    observe(state_.selectedReportBindable(), [this] { emit changed(); });
    observe(state_.operationQueueBindable(), [this] { emit changed(); });
}

QString KeptTakesOffer::translate(const QString& key, const QVariantMap& named) const
{
    return translator_.translate(key, named);
}

bool KeptTakesOffer::offered() const
{
    // Only the latest notice counts: while a newer, unrelated notice lies over one about kept
    // takes, there is no offer.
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

std::optional<QString> KeptTakesOffer::describe(const core::AppNotice& notice) const
{
    // Until the reports are read, no take can be said to have lost its report.
    if (notice.titleKey != application::KeptTakes::leftTitleKey || !state_.reports().hasValue()) return std::nullopt;
    // Asked for on each call, so the wording follows a report deleted or selected since the notice
    // was posted.
    const QList<application::KeptTakes::Destination> destinations = takes_.destinations();
    if (destinations.isEmpty()) return std::nullopt;
    // The total opens the text and one part per destination follows: destinations holding 2 files
    // and 1 file give 3 in the first part, then 2 and 1.
    qsizetype count = 0;
    for (const auto& destination : destinations) count += destination.files.size();
    QStringList parts{translate(application::KeptTakes::leftDescriptionKey, {{QStringLiteral("count"), count}})};
    for (const auto& destination : destinations) {
        QVariantMap named{{QStringLiteral("count"), destination.files.size()}};
        if (destination.report) named.insert(QStringLiteral("report"), destination.report->title);
        // The take's own report comes before the selected one; with neither, the text speaks of a
        // new report and gets no report title to fill in.
        const QString key = destination.ownReport ? QStringLiteral("keptTakesIntoTheirReport")
            : destination.report                  ? QStringLiteral("keptTakesIntoSelectedReport")
                                                  : QStringLiteral("keptTakesIntoNewReport");
        parts << translate(key, named);
    }
    // Each import by the name of its file, and whether all of it is there.
    for (const audio::KeptImport& kept : takes_.imports()) {
        const QVariantMap named{{QStringLiteral("file"), kept.fileName},
                                {QStringLiteral("present"), audio::clockText(kept.present)}};
        // convertedAgain matters only for a cut import; one that is not cut is worded as whole
        // whatever that flag says.
        const QString key = !kept.cut ? QStringLiteral("keptImportWhole")
            : kept.convertedAgain     ? QStringLiteral("keptImportConvertedAgain")
                                      : QStringLiteral("keptImportPartial");
        parts << translate(key, named);
    }
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<> KeptTakesOffer::addToReport()
{
    if (!offered()) co_return;
    // Dismissed before the import begins, so the notice does not stay open for a second press
    // while the import runs.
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

QCoro::Task<> KeptTakesOffer::discardAfterConfirmation()
{
    if (!offered()) co_return;
    const qsizetype count = takes_.files().size();
    // An empty Confirm, the constructor's default, leaves out the question, and the discard goes
    // ahead at once.
    if (confirm_) {
        auto asking = confirm_(
            translator_.translateKey(QStringLiteral("keptTakesDiscardTitle")),
            translate(QStringLiteral("keptTakesDiscardDescription"), {{QStringLiteral("count"), count}}),
            translator_.translateKey(QStringLiteral("commonDelete")));
        const bool confirmed = co_await core::whileAlive(this, asking);
        // While the dialog is open the takes may be added or another notice may arrive, so the
        // offer is checked again; a yes to an offer that no longer stands discards nothing.
        if (!confirmed || !offered()) co_return;
    }
    notices_.dismissLatest();
    takes_.discard();
}

void KeptTakesOffer::discard()
{
    core::startDetached(discardAfterConfirmation(), QStringLiteral("Discarding the kept takes"));
}

} // namespace parlavox::screens
