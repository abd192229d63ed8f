/*
 * Decides whether the window may close by alternating a flush with a question to the user, until
 * no write is pending or the user settles it.
 */
#include "app/application/unsaved_edits_at_close.h"

#include "app/core/app_logger.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_service.h"

namespace parlavox::application {

UnsavedEditsAtClose::UnsavedEditsAtClose(storage::ReportService& reports, storage::DatabaseProvider& database,
                                         KeepsData keepsData, Ask ask)
    : reports_(reports), database_(database), keepsData_(std::move(keepsData)), ask_(std::move(ask))
{}

QCoro::Task<bool> UnsavedEditsAtClose::mayClose()
{
    if (!keepsData_()) co_return true;
    for (;;) {
        // Read again in each round: the count can change while the question is open.
        if (reports_.pendingWriteCount() == 0) co_return true;
        database_.askKeychainAgain();
        auto flushing = reports_.flush();
        co_await flushing;
        // The flush result is judged by what is still pending, not by a return value.
        const int unsaved = int(reports_.pendingWriteCount());
        if (unsaved == 0) co_return true;
        core::AppLogger::instance().warning(
            QStringLiteral("%1 report edit(s) are still unsaved at close.").arg(unsaved));
        auto asking = ask_(unsaved);
        const Choice choice = co_await asking;
        if (choice == Choice::closeAnyway) co_return true;
        // A retry matches neither test and starts the next round.
        if (choice == Choice::stay) co_return false;
    }
}

} // namespace parlavox::application
