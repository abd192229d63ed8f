/*
 * Checks the report model: how the texts of takes are joined into the report's content, how
 * adding, removing and re-transcribing a take refreshes that content, and how reports, row ids and
 * audio states compare or parse. The takes are shared objects, so a test can keep its pointer and
 * see what the report or a pending job did to the same take. The job is given the report and the
 * take's id, and it acts only while the report still holds that take.
 */
#include "app/core/pending_operation.h"
#include "app/core/report.h"
#include "app/core/row_id.h"

#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using namespace parlavox::core;
using namespace std::chrono_literals;

namespace {

// Each call makes a separate take with a fixed duration of 1500 ms, which the re-transcription
// test later expects to find unchanged.
TranscriptionPtr take(const QString& raw, const QString& content)
{
    return std::make_shared<Transcription>(raw, content, 1500ms, QList<parlavox::core::LexiconCorrection>{},
                                           QStringLiteral("large-v3"), std::nullopt);
}

} // namespace

TEST(ReportTest, JoinTakeTexts)
{
    struct Case {
        const char* why;
        QList<QString> texts;
        QString joined;
    };
    // Texts are trimmed first and dropped if nothing is left, then joined by one empty line. In
    // {"Un.", "   ", "Deux."} the middle text vanishes; keeping it would give four line breaks
    // instead of two.
    const Case cases[] = {
        {"no takes", {}, ""},
        {"only blank takes", {"", "  \n\t"}, ""},
        {"blank takes add no paragraph", {"Un.", "   ", "Deux."}, "Un.\n\nDeux."},
        {"blanks around each take are trimmed", {"  Un. \n", "\tDeux.  "}, "Un.\n\nDeux."},
        {"inner line breaks stay", {"a\nb", "c"}, "a\nb\n\nc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(joinTakeTexts(c.texts), c.joined);
    }
}

TEST(ReportTest, TakesDriveTheTextsButNotTheLayout)
{
    const auto report = Report::newReport(QStringLiteral("Consultation"));
    // All three times must come from one clock reading, as separate readings could differ by a
    // millisecond.
    EXPECT_EQ(report->createdAt, report->updatedAt);
    EXPECT_EQ(report->createdAt, report->readAt);
    // Set before the takes are added, so that a rebuild of the texts that also touched the layout
    // would show.
    report->llmContent = QStringLiteral("laid out");

    const auto first = take(QStringLiteral(" brut un "), QStringLiteral("Un."));
    report->addTranscription(first);
    report->addTranscription(take(QStringLiteral("brut deux"), QStringLiteral("Deux.")));
    EXPECT_EQ(report->rawContent, u"brut un\n\nbrut deux");
    EXPECT_EQ(report->content, u"Un.\n\nDeux.");
    EXPECT_EQ(report->llmContent, u"laid out");
    EXPECT_EQ(report->findTranscription(first->id), first);

    const QDateTime before = report->updatedAt;
    // QDateTime counts in milliseconds: without this pause, a wrong update of updatedAt could land
    // on the same value and go unseen.
    QThread::msleep(2);
    // A take the report does not hold gives false and leaves the update time alone.
    EXPECT_FALSE(report->removeTranscription(take(QStringLiteral("x"), QStringLiteral("x"))));
    EXPECT_EQ(report->updatedAt, before);
    EXPECT_TRUE(report->removeTranscription(first));
    EXPECT_EQ(report->content, u"Deux.");
    EXPECT_EQ(report->findTranscription(first->id), nullptr);
}

TEST(ReportTest, RetranscriptionReplacesTheTakeTextsOrIsIgnored)
{
    const auto report = Report::newReport(QString());
    const auto dictated = take(QStringLiteral("old"), QStringLiteral("Old."));
    // The edited flag and the audio state get values that tell a reset from a field left alone.
    dictated->isEdited = true;
    dictated->audioState = TakeAudioState::stored;
    report->addTranscription(dictated);

    PendingRetranscription job(newRowId(), report, QStringLiteral("fr"), dictated->id, true);
    const RetranscriptionResult result{QStringLiteral("new"),
                                       QStringLiteral("New."),
                                       QStringLiteral("turbo"),
                                       250ms,
                                       {{QStringLiteral("a"), QStringLiteral("b"), 0.5}}};
    job.complete(result);
    EXPECT_EQ(dictated->content, u"New.");
    EXPECT_EQ(dictated->modelId, u"turbo");
    EXPECT_EQ(dictated->repetitionCollapsed, 250ms);
    EXPECT_EQ(dictated->lexiconCorrections.size(), 1);
    EXPECT_FALSE(dictated->isEdited);
    EXPECT_EQ(dictated->revision, 1);
    // The duration and the audio state describe the recording, which a new transcription of it
    // does not change.
    EXPECT_EQ(dictated->duration, 1500ms);
    EXPECT_EQ(dictated->audioState, TakeAudioState::stored);
    EXPECT_EQ(report->content, u"New.");

    // The local pointer keeps the take alive after its removal, so its revision can still be read.
    report->removeTranscription(dictated);
    job.complete(result); // the take is gone: nothing happens
    EXPECT_EQ(dictated->revision, 1);
    EXPECT_EQ(report->content, u"");
    EXPECT_EQ(job.toString(),
              QStringLiteral("PendingRetranscription{reportId: ") + report->id + QStringLiteral(", transcriptionId: ")
                  + dictated->id + QStringLiteral(", model: null}"));
}

TEST(ReportTest, IdentityAndStoredForms)
{
    // Equality rests on the id alone, so the hash must ignore the title too; otherwise equal
    // reports could land in different hash buckets.
    const Report a(QStringLiteral("id-1"), QStringLiteral("A"), {}, {}, {}, {}, {}, {});
    const Report b(QStringLiteral("id-1"), QStringLiteral("B"), {}, {}, {}, {}, {}, {});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString id = newRowId();
    EXPECT_TRUE(uuid4.match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(id, newRowId());

    struct Case {
        QString text;
        TakeAudioState state;
    };
    // Matching is exact: a capital letter, an empty text and a null text all give unknown.
    const Case cases[] = {{"stored", TakeAudioState::stored},   {"oversize", TakeAudioState::oversize},
                          {"missing", TakeAudioState::missing}, {"none", TakeAudioState::none},
                          {"Stored", TakeAudioState::unknown},  {"", TakeAudioState::unknown},
                          {QString(), TakeAudioState::unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseTakeAudioState(c.text), c.state);
    }
}
