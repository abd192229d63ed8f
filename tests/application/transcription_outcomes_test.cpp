/*
 * Follows outcomes from add() to their listeners, which run later from the event loop, so delivery
 * has to be waited for. One listener throws, one is cancelled midway and one joins late, which
 * together show who receives which outcome.
 */
#include "app/application/transcription_outcomes.h"

#include "application_fixtures.h"
#include "storage/storage_test_support.h"

using namespace parlavox;
using namespace parlavox::application;
using parlavox::storage::testing::LogCapture;
using parlavox::testing::waitUntil;

namespace {

core::TranscriptionPtr take(const QString& text)
{
    return std::make_shared<core::Transcription>(text, text, std::nullopt, QList<core::LexiconCorrection>{},
                                                 std::nullopt, std::nullopt);
}

} // namespace

TEST(TranscriptionOutcomes, DeliveredLaterToTheListenersOfTheMoment)
{
    TranscriptionOutcomes outcomes;
    std::vector<QString> early, late;
    LogCapture log;
    core::Subscription failing = outcomes.subscribe(
        [](const TranscriptionOutcome&) { throw std::runtime_error("listener broke"); });
    core::Subscription first = outcomes.subscribe(
        [&](const TranscriptionOutcome& outcome) { early.push_back(outcome.transcription->content); });

    outcomes.add({take("one"), std::nullopt});
    EXPECT_TRUE(early.empty()); // never inside the job's own call
    // Joins after "one" was added but before the event loop has delivered it, so late staying
    // empty shows that the listeners are fixed at add(), not at delivery.
    core::Subscription second = outcomes.subscribe(
        [&](const TranscriptionOutcome& outcome) { late.push_back(outcome.transcription->content); });
    ASSERT_TRUE(waitUntil([&] { return early.size() == 1; }));
    EXPECT_TRUE(late.empty());                                          // subscribed after the outcome
    EXPECT_TRUE(log.text().contains(QStringLiteral("listener broke"))); // logged, went no further

    first.cancel();
    outcomes.add({take("two"), std::nullopt});
    // Once late holds "two", that delivery has happened, and the cancelled listener must still
    // have just "one".
    ASSERT_TRUE(waitUntil([&] { return late.size() == 1; }));
    EXPECT_EQ(early.size(), 1u);

    outcomes.close();
    // An add after close() is dropped without an error; the event loop runs once to give a queued
    // delivery its chance.
    outcomes.add({take("three"), std::nullopt});
    QCoreApplication::processEvents();
    EXPECT_EQ(late.size(), 1u);
}
