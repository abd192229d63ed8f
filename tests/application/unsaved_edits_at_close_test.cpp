#include "storage/storage_test_support.h"

#include "app/application/unsaved_edits_at_close.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "app/storage/store_take_audio.h"

#include <deque>

using namespace parlavox;
using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using application::UnsavedEditsAtClose;
using parlavox::testing::await;

// An edit that could not be written because the keychain was locked is tried again at close,
// asking the keychain again; while it still fails the user is asked, and only their choice
// lets the window go without it.
TEST(UnsavedEditsAtClose, TriesAgainThenAsksBeforeAnEditIsLost)
{
    using Choice = UnsavedEditsAtClose::Choice;
    struct Case {
        const char* why;
        bool keepsData;
        bool unlockedBeforeClose;
        std::deque<Choice> answers; // a retry is answered once the keychain is unlocked
        bool mayClose;
        int asked;
        bool saved;
    };
    const Case cases[] = {
        {"unlocked meanwhile: written at close, nothing asked", true, true, {}, true, 0, true},
        {"still locked: the user closes without it", true, false, {Choice::closeAnyway}, true, 1, false},
        {"still locked: the user keeps the window", true, false, {Choice::stay}, false, 1, false},
        {"the user unlocks and tries again", true, false, {Choice::retry}, true, 1, true},
        {"the data is erased at close: nothing to ask", false, false, {}, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ProviderFixture f;
        auto report = core::Report::newReport(QStringLiteral("written"));
        {
            ReportRepository repository(*f.provider);
            ReportService service(repository, &f.notices, takeAudioStore(repository));
            await(service.create(report));
            await(f.provider->close());
        }
        // The next run: its keychain is locked when the edit is written.
        LockableKeyStore keys(f.keys);
        auto provider = f.makeProvider(keys);
        ReportRepository repository(*provider);
        ReportService service(repository, &f.notices, takeAudioStore(repository));
        report->title = QStringLiteral("edited");
        service.scheduleReportWrite(report);
        await(service.flush());
        ASSERT_EQ(service.pendingWriteCount(), 1);

        if (c.unlockedBeforeClose) keys.locked = false;
        std::deque<Choice> answers = c.answers;
        int asked = 0;
        UnsavedEditsAtClose check(
            service, *provider, [&c] { return c.keepsData; },
            [&](int unsaved) -> QCoro::Task<Choice> {
                ++asked;
                EXPECT_EQ(unsaved, 1);
                const Choice answer = answers.empty() ? Choice::stay : answers.front();
                if (!answers.empty()) answers.pop_front();
                if (answer == Choice::retry) keys.locked = false;
                co_return answer;
            });
        EXPECT_EQ(await(check.mayClose()), c.mayClose);
        EXPECT_EQ(asked, c.asked);
        await(provider->close());

        ReportRepository reader(*f.provider);
        const QList<core::ReportPtr> stored = await(reader.loadAll());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first()->title, c.saved ? QStringLiteral("edited") : QStringLiteral("written"));
    }
}
