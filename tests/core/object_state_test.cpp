/*
 * Follows a value through loading, success and failure, converts exceptions into AppError, and
 * pushes and dismisses notices. Holder stands in for a controller: trackObjectState reads its
 * state, runs a load and hands back each new state to publish. The error that a failed load leaves
 * in the state is of the same AppError type whose conversion and text forms are checked further
 * down. Notices are checked for their order, their limit and the number of change signals.
 */
#include "app/core/app_notices.h"
#include "app/core/object_state.h"
#include "support/async.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace parlavox::core;
using parlavox::testing::await;

namespace {

struct Holder {
    ObjectState<int> state;
    int publishes = 0;
    // All three callbacks work on this holder, so it has to outlive the returned task. The state
    // is fetched through a function, so a load builds on what is current and not on a copy made
    // earlier.
    QCoro::Task<> track(std::function<QCoro::Task<int>()> load)
    {
        return trackObjectState<int>([this] { return state; }, std::move(load),
                                     [this](ObjectState<int> next) {
                                         state = std::move(next);
                                         ++publishes;
                                     });
    }
};

QCoro::Task<int> succeed(int value)
{
    co_return value;
}
// The text is taken by value and so lives in the coroutine's frame until the throw. The
// unreachable co_return makes this a coroutine, so the exception arrives through the task and not
// from the call.
QCoro::Task<int> fail(std::string why)
{
    throw std::runtime_error(why);
    co_return 0;
}

} // namespace

TEST(ObjectStateTest, TrackedLoadsKeepLastGoodValueAndClearErrorOnSuccess)
{
    Holder holder;
    bool sawLoading = false;
    await(holder.track([&]() -> QCoro::Task<int> {
        // Read from inside the load, which proves that the loading state is published before the
        // load begins.
        sawLoading = holder.state.isLoading();
        return fail("disk gone");
    }));
    EXPECT_TRUE(sawLoading);
    EXPECT_FALSE(holder.state.hasValue());
    EXPECT_FALSE(holder.state.isLoading());
    ASSERT_TRUE(holder.state.error());
    EXPECT_EQ(holder.state.error()->code(), u"app.error.unknown");
    EXPECT_EQ(holder.state.error()->error(), u"disk gone");

    await(holder.track([] { return succeed(7); }));
    EXPECT_EQ(holder.state.value(), 7);
    EXPECT_FALSE(holder.state.error());

    await(holder.track([] { return fail("again"); }));
    EXPECT_EQ(holder.state.value(), 7) << "a failure keeps the earlier value";
    EXPECT_TRUE(holder.state.error());
    // Three loads publish twice each, once for loading and once for the outcome, which makes 6.
    EXPECT_EQ(holder.publishes, 6);
}

TEST(ObjectStateTest, CopyWithAndIdentity)
{
    const ObjectState<int> failed = ObjectState<int>().loading().failed(AppError());
    // Starts from a state that has an error and is loading again. Only the value is passed, so the
    // error goes and the loading flag stays.
    const auto copy = failed.loading().copyWith(3);
    EXPECT_EQ(copy.value(), 3);
    EXPECT_FALSE(copy.error()) << "copyWith without an error clears it";
    EXPECT_TRUE(copy.isLoading()) << "and keeps the loading flag";
    // An explicit nullopt clears the value; it does not mean that the value is to be kept.
    EXPECT_FALSE(copy.copyWith(std::nullopt).hasValue());

    // Equality goes by identity and not by content: a state equals itself, but two fresh states
    // with the same fields differ.
    EXPECT_EQ(copy, copy);
    EXPECT_NE(ObjectState<int>(), ObjectState<int>()) << "every state is a new one";
    EXPECT_EQ(ObjectState<int>().loaded(5).toString(), u"ObjectState(loading: false, error: null, value: 5)");
}

TEST(AppErrorTest, ConversionAndForms)
{
    const AppError own(QStringLiteral("errorX"), QStringLiteral("why"));
    try {
        throw own;
    } catch (...) {
        // An AppError that was thrown comes back as it was, without being wrapped in an unknown
        // error.
        EXPECT_EQ(toAppError(std::current_exception()), own);
    }

    AppError unknown;
    try {
        throw std::invalid_argument("FormatException: bad input");
    } catch (...) {
        unknown = toAppError(std::current_exception());
    }
    // Other standard exceptions get this general code, and their what() text becomes the error.
    EXPECT_EQ(unknown.code(), u"app.error.unknown");
    EXPECT_EQ(unknown.toString(),
              u"AppError{code: app.error.unknown, error: FormatException: bad input, httpErrorCode: null, "
              u"message: null, body: []}");
    EXPECT_EQ(
        unknown.toJson().toJson(),
        R"({"code":"app.error.unknown","error":"FormatException: bad input","httpErrorCode":null,"body":[],"message":null})");

    // Nested errors are joined with a bar in the text form and become an array in JSON, where the
    // body comes before the message.
    const AppError nested(QStringLiteral("outer"), std::nullopt, 404, QStringLiteral("m"),
                          {AppError(QStringLiteral("a")), AppError(QStringLiteral("b"))});
    EXPECT_TRUE(nested.toString().endsWith(
        u", body: [AppError{code: a, error: null, httpErrorCode: null, message: null, body: []} | "
        u"AppError{code: b, error: null, httpErrorCode: null, message: null, body: []}]}"));
    EXPECT_TRUE(nested.toJson().toJson().startsWith(R"({"code":"outer","error":null,"httpErrorCode":404,"body":[{)"));
}

TEST(AppNoticesTest, KeepsTheFiveMostRecentAndDismissesTheLatest)
{
    AppNotices notices;
    int changes = 0;
    QObject::connect(&notices, &AppNotices::noticesChanged, [&] { ++changes; });
    // Six pushes against a limit of five: t1 drops out, t2 to t6 stay in order, and each push
    // signals once, even the one that also drops a notice.
    for (int i = 1; i <= 6; ++i) notices.pushInfo(QStringLiteral("t%1").arg(i), QStringLiteral("d"));
    EXPECT_EQ(changes, 6);
    QStringList keys;
    for (const auto& notice : notices.notices()) keys << notice.titleKey;
    EXPECT_EQ(keys, (QStringList{"t2", "t3", "t4", "t5", "t6"}));

    // Alike notices still count as new pushes.
    notices.pushInfo(QStringLiteral("t6"), QStringLiteral("d"));
    EXPECT_EQ(changes, 7);

    AppNotices three;
    three.pushError(QStringLiteral("a"), QStringLiteral("x"), {{"n", 1}});
    three.pushInfo(QStringLiteral("b"), QStringLiteral("y"));
    three.pushInfo(QStringLiteral("c"), QStringLiteral("z"));
    // Removes c, the newest, so b becomes the latest and a stays first.
    three.dismissLatest();
    ASSERT_EQ(three.notices().size(), 2);
    EXPECT_EQ(three.latest()->titleKey, u"b");
    EXPECT_EQ(three.notices().first().tone, AppNoticeTone::error);
    EXPECT_EQ(three.notices().first().toString(), u"a (error) \u2014 x");

    AppNotices empty;
    int emptyChanges = 0;
    QObject::connect(&empty, &AppNotices::noticesChanged, [&] { ++emptyChanges; });
    empty.dismissLatest();
    // With nothing to dismiss, nothing has changed and no signal is sent.
    EXPECT_EQ(emptyChanges, 0);
}
