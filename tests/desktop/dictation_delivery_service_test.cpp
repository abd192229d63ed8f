/*
 * Drives the dictation delivery service against a fake Runner that records channel calls and
 * answers from the fixture's fields. A dictation takes two steps: arming probes the Runner and may
 * capture a target token, then the outcome is handled with the arming taken from the service,
 * which checks the target, lays the text out if asked, delivers it and releases the token. The
 * tests read the order of the recorded calls, the last result, the notices and the log. Since
 * calls are picked by index, a new call in the sequence shifts the indexes used here.
 */
#include "app/core/app_notices.h"
#include "app/desktop/dictation_delivery_service.h"
#include "app/desktop/dictation_target_client.h"
#include "support/log_capture.h"
#include "fake_channel.h"
#include "support/async.h"

#include <QProperty>

#include <gtest/gtest.h>

using namespace parlavox::desktop;
using parlavox::core::DictationDeliveryMode;
using parlavox::core::DictationTargetArming;
using parlavox::core::DictationTargetPolicy;
using parlavox::core::ReportFormattingMode;
using parlavox::engine::ChannelReply;
using parlavox::testing::await;
using parlavox::testing::FakeChannel;

namespace {

// Members are built in declaration order, so the messenger comes before the runner and the client,
// and the service follows everything it is handed. It is also destroyed before them. The fields
// declared after it are read by the answer and layout callbacks only when these are called.
class DictationDeliveryServiceTest : public ::testing::Test {
protected:
    DictationDeliveryServiceTest()
        : runner_(messenger_, DictationTargetClient::channelName), client_(messenger_),
          service_(
              {QBindable<bool>(&insert_), QBindable<DictationTargetPolicy>(&policy_),
               QBindable<DictationDeliveryMode>(&mode_), QBindable<bool>(&format_),
               QBindable<ReportFormattingMode>(&formatting_)},
              client_, [this](QString text, ReportFormattingMode mode) { return layOut(text, mode); }, notices_)
    {
        // Reads the fields at the time of each call, so a test can change an answer between two
        // steps. Other methods, such as releaseTarget, get an empty value.
        runner_.answer = [this](const parlavox::engine::MethodCall& call) {
            if (call.method == "probe") return ChannelReply::value(probe_);
            if (call.method == "captureTarget") {
                // Numbered tokens show which capture a later release belongs to.
                return ChannelReply::value(QVariantMap{{"token", QString("x11:%1").arg(++captures_)}});
            }
            if (call.method == "isTargetValid") return ChannelReply::value(valid_);
            if (call.method == "deliver") return ChannelReply::value(deliverReply_);
            return ChannelReply::value();
        };
    }

    QCoro::Task<QString> layOut(QString text, ReportFormattingMode mode)
    {
        // Recorded before the possible exception, so it tells that the layout was asked for.
        laidOutWith_ = mode;
        // Thrown inside a coroutine, the exception reaches the service when it awaits the task.
        if (layoutThrows_) throw std::runtime_error("layout failed");
        // The blanks at both ends are deliberate: the service has to trim the laid-out text, not
        // just the dictated one.
        co_return QStringLiteral("  Mis en forme : ") + text + QStringLiteral("\n\n");
    }

    // Returns a copy and leaves the arming in the service, so the test can still hand it over with
    // takeArming(). The fallback value lets a failed expectation be reported without reading an
    // empty optional.
    DictationTargetArming armed()
    {
        await(service_.armForDictation());
        EXPECT_TRUE(service_.arming().has_value());
        return service_.arming().value_or(DictationTargetArming{});
    }

    parlavox::engine::BinaryMessenger messenger_;
    FakeChannel runner_;
    DictationTargetClient client_;
    parlavox::core::AppNotices notices_;
    // The service holds bindings to these properties, so assigning one in a test changes the
    // setting it sees.
    QProperty<bool> insert_{true};
    QProperty<DictationTargetPolicy> policy_{DictationTargetPolicy::whereDictationStarted};
    QProperty<DictationDeliveryMode> mode_{DictationDeliveryMode::keystrokes};
    QProperty<bool> format_{false};
    QProperty<ReportFormattingMode> formatting_{ReportFormattingMode::local};
    DictationDeliveryService service_;
    QVariantMap probe_{{"supported", true}, {"trusted", true}, {"canPrompt", false}};
    bool valid_ = true;
    QVariantMap deliverReply_{{"status", "delivered"}, {"appName", "Gedit"}, {"mode", "keystrokes"}};
    int captures_ = 0;
    bool layoutThrows_ = false;
    std::optional<ReportFormattingMode> laidOutWith_;
};

TEST_F(DictationDeliveryServiceTest, DeliversTheTakeWithATrailingSpaceAndReleasesTheToken)
{
    // Must exist before the service acts, to catch the lines of the whole delivery.
    parlavox::testing::LogCapture log;
    const DictationTargetArming arming = armed();
    EXPECT_EQ(arming.token, "x11:1");
    // The printed form says only that a token is held, not which one.
    EXPECT_EQ(arming.toString(),
              "DictationTargetArming{policy: whereDictationStarted, mode: keystrokes, formatting: none, token: held}");
    await(service_.handleOutcome(service_.takeArming(), "  Le patient va bien.  "));

    // The target is checked before the text is sent, and the token is released last, once delivery
    // no longer needs it.
    EXPECT_EQ(runner_.methods(), (QStringList{"probe", "captureTarget", "isTargetValid", "deliver", "releaseTarget"}));
    // The outer blanks go and a single space is added, so that the next dictation does not stick
    // to this one.
    EXPECT_EQ(runner_.arguments(3),
              (QVariantMap{{"text", "Le patient va bien. "}, {"token", "x11:1"}, {"mode", "keystrokes"}}));
    EXPECT_EQ(runner_.arguments(4).value("token").toString(), "x11:1");
    ASSERT_TRUE(service_.lastResult());
    EXPECT_TRUE(service_.lastResult()->isDelivered());
    EXPECT_TRUE(notices_.notices().isEmpty());
    EXPECT_TRUE(log.contains("Dictation delivered to \"Gedit\" (keystrokes)"));
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("patient")) << "never the text";
}

TEST_F(DictationDeliveryServiceTest, FrontmostAtInsertCapturesNothingAndSendsNoToken)
{
    policy_ = DictationTargetPolicy::frontmostAtInsert;
    const DictationTargetArming arming = armed();
    EXPECT_FALSE(arming.token.has_value());
    await(service_.handleOutcome(service_.takeArming(), "texte"));
    // Without a token there is no target to check and nothing to release, so both calls are
    // absent.
    EXPECT_EQ(runner_.methods(), (QStringList{"probe", "deliver"}));
    EXPECT_TRUE(runner_.arguments(1).value("token").isNull());
}

TEST_F(DictationDeliveryServiceTest, AWhiteSpaceTakeDeliversNothingButReleasesTheToken)
{
    armed();
    // The text trims to nothing, so neither the check nor the delivery runs; the token captured at
    // arming must still be given back.
    await(service_.handleOutcome(service_.takeArming(), " \n\t "));
    EXPECT_EQ(runner_.methods(), (QStringList{"probe", "captureTarget", "releaseTarget"}));
    EXPECT_FALSE(service_.lastResult());
    EXPECT_TRUE(notices_.notices().isEmpty());
}

TEST_F(DictationDeliveryServiceTest, ArmingAgainReleasesTheEarlierToken)
{
    armed();
    // The first arming was never taken, so its token would stay held by the Runner if the second
    // call simply replaced it. The release comes before the new probe.
    armed();
    EXPECT_EQ(runner_.methods(), (QStringList{"probe", "captureTarget", "releaseTarget", "probe", "captureTarget"}));
    EXPECT_EQ(runner_.arguments(2).value("token").toString(), "x11:1");
    EXPECT_EQ(service_.arming()->token, "x11:2");
}

TEST_F(DictationDeliveryServiceTest, NoArmingWhenOffUnsupportedOrNothingToCapture)
{
    // With the setting off, not even the probe is sent.
    insert_ = false;
    await(service_.armForDictation());
    EXPECT_FALSE(service_.arming().has_value());
    EXPECT_TRUE(runner_.calls.isEmpty());

    insert_ = true;
    // A platform without support is no error for the user, so no notice appears.
    probe_ = {{"supported", false}};
    await(service_.armForDictation());
    EXPECT_FALSE(service_.arming().has_value());
    EXPECT_TRUE(notices_.notices().isEmpty());

    probe_ = {{"supported", true}, {"trusted", true}};
    // The probe succeeds but the capture returns nothing. Under the policy of inserting where
    // dictation started, there is then no target to arm for.
    runner_.answer = [this](const parlavox::engine::MethodCall& call) {
        return call.method == "probe" ? ChannelReply::value(probe_) : ChannelReply::value();
    };
    await(service_.armForDictation());
    EXPECT_FALSE(service_.arming().has_value());
    EXPECT_TRUE(notices_.notices().isEmpty());
}

TEST_F(DictationDeliveryServiceTest, NotTrustedIsReportedAtTheStartOnce)
{
    probe_ = {{"supported", true}, {"trusted", false}, {"canPrompt", true}};
    int changes = 0;
    QObject::connect(&service_, &DictationDeliveryService::lastResultChanged, [&] { ++changes; });
    await(service_.armForDictation());
    // Each refused start adds its own notice, but the second result equals the first, so
    // lastResultChanged is not emitted again.
    await(service_.armForDictation());
    EXPECT_FALSE(service_.arming().has_value());
    EXPECT_EQ(service_.lastResult()->status, DictationInsertionStatus::notTrusted);
    EXPECT_EQ(changes, 1) << "the same fixed result notifies once";
    ASSERT_EQ(notices_.notices().size(), 2);
    EXPECT_EQ(notices_.latest()->titleKey, "dictationInsertErrorTitle");
    EXPECT_EQ(notices_.latest()->description, "dictationInsertNotTrustedDescription");
}

TEST_F(DictationDeliveryServiceTest, ReportsWhatStoppedTheDelivery)
{
    struct Case {
        const char* why;
        bool valid;
        QVariant reply;
        bool layoutThrows;
        DictationInsertionStatus status;
        const char* descriptionKey;
    };
    const Case cases[] = {
        {"the target quit", false, QVariant(), false, DictationInsertionStatus::targetGone,
         "dictationInsertTargetGoneDescription"},
        {"the focus moved away", true, QVariantMap{{"status", "foregroundDenied"}, {"appName", "Gedit"}}, false,
         DictationInsertionStatus::foregroundDenied, "dictationInsertForegroundDeniedDescription"},
        {"a keyboard grab", true, QVariantMap{{"status", "secureInput"}}, false, DictationInsertionStatus::secureInput,
         "dictationInsertSecureInputDescription"},
        {"the layout failed", true, QVariant(), true, DictationInsertionStatus::failed,
         "dictationInsertErrorDescription"},
    };
    // Layout is on for every case, because the last one fails inside it.
    format_ = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        valid_ = c.valid;
        // An unset reply becomes an empty map here.
        deliverReply_ = c.reply.toMap();
        layoutThrows_ = c.layoutThrows;
        // Cleared so that the last recorded method belongs to this case.
        runner_.calls.clear();
        const DictationTargetArming arming = armed();
        EXPECT_EQ(arming.formatting, ReportFormattingMode::local);
        await(service_.handleOutcome(service_.takeArming(), "texte"));
        EXPECT_EQ(service_.lastResult()->status, c.status);
        EXPECT_EQ(notices_.latest()->description, c.descriptionKey);
        EXPECT_EQ(runner_.methods().last(), "releaseTarget") << "released in every case";
    }
}

TEST_F(DictationDeliveryServiceTest, ADeliveryStoppedPartWayIsToldAsAPart)
{
    // 2,573 characters dictated (one outside the 16-bit range); the Runner typed 2,207 of them
    // before it stopped, or all but the separating space.
    QString text;
    while (text.size() < 2572) text += QStringLiteral("é");
    // This character takes two UTF-16 units, so text.size() is 2574 while the text has 2573
    // characters. A total taken from the size would be one too high.
    text += QString::fromUcs4(U"\U0001F600", 1);
    struct Case {
        const char* why;
        QVariantMap reply;
        qsizetype inserted;
    };
    // The total leaves out the added space. A count of 2574 includes it, so it is brought down to
    // 2573 and the count shown never exceeds the total.
    const Case cases[] = {
        {"stopped part-way",
         {{"status", "failed"}, {"appName", "Tk"}, {"mode", "keystrokes"}, {"inserted", 2207}},
         2207},
        {"the focus moved on", {{"status", "foregroundDenied"}, {"inserted", 2207}}, 2207},
        {"counted with the space", {{"status", "failed"}, {"inserted", 2574}}, 2573},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        deliverReply_ = c.reply;
        parlavox::testing::LogCapture log;
        armed();
        await(service_.handleOutcome(service_.takeArming(), text));
        // Fatal on failure, as the checks below only make sense for a partial result.
        ASSERT_TRUE(service_.lastResult()->isPartial());
        EXPECT_EQ(service_.lastResult()->inserted, c.inserted);
        EXPECT_EQ(service_.lastResult()->total, 2573);
        EXPECT_EQ(notices_.latest()->titleKey, "dictationInsertPartialTitle");
        EXPECT_EQ(notices_.latest()->description, "dictationInsertPartialDescription");
        EXPECT_EQ(notices_.latest()->args, (QVariantMap{{"count", c.inserted}, {"total", qsizetype(2573)}}));
        EXPECT_TRUE(log.contains(QStringLiteral("Dictation delivered in part: %1 of 2573 characters").arg(c.inserted)));
    }
    // Nothing typed: the usual words.
    deliverReply_ = {{"status", "failed"}, {"inserted", 0}};
    armed();
    await(service_.handleOutcome(service_.takeArming(), text));
    // A failure with zero characters inserted is an ordinary error, not a part.
    EXPECT_FALSE(service_.lastResult()->isPartial());
    EXPECT_EQ(notices_.latest()->titleKey, "dictationInsertErrorTitle");
    EXPECT_EQ(notices_.latest()->description, "dictationInsertErrorDescription");
}

TEST_F(DictationDeliveryServiceTest, LaysTheTextOutBeforeDelivering)
{
    format_ = true;
    // Set before arming, since the arming carries the formatting mode with it.
    formatting_ = ReportFormattingMode::ai;
    armed();
    await(service_.handleOutcome(service_.takeArming(), "texte"));
    EXPECT_EQ(laidOutWith_, ReportFormattingMode::ai);
    // Index 3 is the deliver call, after probe, captureTarget and isTargetValid. The layout's own
    // blanks are gone and one space ends the text.
    EXPECT_EQ(runner_.arguments(3).value("text").toString(), "Mis en forme : texte ");
}

TEST_F(DictationDeliveryServiceTest, AnOutcomeWithoutArmingDoesNothing)
{
    // No arming means that nothing was prepared, so the Runner is not contacted.
    await(service_.handleOutcome(std::nullopt, "texte"));
    EXPECT_TRUE(runner_.calls.isEmpty());
}

} // namespace
