/*
 * Tests an update check from its parts to the whole: parsing and ordering versions, choosing the
 * download address, accepting an endpoint, then a full check over HTTP. For the full check, a
 * local server gives a canned answer, which ReleaseClient fetches and UpdateChecker weighs against
 * the installed version. The result is an offer or nullopt, and nullopt covers an up-to-date app
 * as well as a failed request or an unusable answer, so a caller can't tell these apart.
 */
#include "app/application/update_checker.h"
#include "support/async.h"
#include "support/range_http_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

using namespace parlavox::application;
using parlavox::core::AvailableUpdate;
using parlavox::testing::await;
using parlavox::testing::RangeHttpServer;

TEST(AppVersion, ParsesLikeTheReleasesAreNamed)
{
    struct Case {
        std::optional<QString> text;
        std::optional<AppVersion> version;
    };
    // A leading lowercase v, outer spaces and anything from - or + on are dropped, and missing
    // parts count as zero: "v1.2.3-beta+7" gives 1.2.3 and " 2 " gives 2.0.0. A fourth part, an
    // empty part, a capital V or a number too large for 32 bits refuses the whole text.
    const Case cases[] = {
        {"v1.2.3-beta+7", AppVersion{1, 2, 3}},
        {" 2 ", AppVersion{2, 0, 0}},
        {"1.4", AppVersion{1, 4, 0}},
        {"1.0.0-rc1", AppVersion{1, 0, 0}},
        {"1.2.3.4", std::nullopt},
        {"1..2", std::nullopt},
        {"V1.0", std::nullopt},
        {"1.-2", std::nullopt},
        {"1.x", std::nullopt},
        {"", std::nullopt},
        {"99999999999.0", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>").toStdString());
        EXPECT_EQ(AppVersion::tryParse(c.text), c.version);
    }
    EXPECT_TRUE((AppVersion{1, 0, 1}).isNewerThan(AppVersion{1, 0, 0}));
    // The first part that differs decides: 2 beats 1, whatever the 9.9 behind it.
    EXPECT_TRUE((AppVersion{2, 0, 0}).isNewerThan(AppVersion{1, 9, 9}));
    EXPECT_FALSE((AppVersion{1, 0, 0}).isNewerThan(AppVersion{1, 0, 0}));
    EXPECT_EQ((AppVersion{1, 2, 3}).toString(), "1.2.3");
}

TEST(ResolveDownloadUri, OnlyAnAbsoluteHttpsAddress)
{
    const QUrl product("https://parlavox.test/");
    struct Case {
        std::optional<QString> text;
        QUrl expected;
    };
    const Case cases[] = {
        {"https://dl.parlavox.test/parlavox-1.1.0.deb", QUrl("https://dl.parlavox.test/parlavox-1.1.0.deb")},
        {"http://dl.parlavox.test/parlavox.deb", product},
        {"/downloads/parlavox.deb", product},
        {"file:///etc/passwd", product},
        {"javascript:alert(1)", product},
        {"https://", product},
        {std::nullopt, product},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>").toStdString());
        EXPECT_EQ(resolveDownloadUri(c.text, product), c.expected);
    }
}

TEST(ReleaseSettings, EndpointsMustBeHttpsOrLoopback)
{
    struct Case {
        const char* url;
        bool accepted;
    };
    // Plain http passes for a loopback host alone, with any of the ports tried here. Credentials
    // in the address refuse it even over https.
    const Case cases[] = {
        {"https://updates.parlavox.test/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost:1/", true},
        {"http://[::1]:9/", true},
        {"http://updates.parlavox.test/", false},
        {"ftp://updates.parlavox.test/", false},
        {"https://user:pw@updates.test/", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ReleaseSettings::isAcceptableEndpoint(QUrl(c.url)), c.accepted);
    }
}

namespace {

// Members are built in this order and destroyed in reverse: client needs both the network manager
// and the server's address, so it must stay below them.
struct CheckerFixture {
    RangeHttpServer server;
    std::unique_ptr<QNetworkAccessManager> network{createReleaseHttpClient()};
    ReleaseClient client{*network, server.url("/")};
    QUrl product{"https://parlavox.test/"};

    std::optional<AvailableUpdate> check(const QString& installed,
                                         std::chrono::milliseconds timeout = UpdateChecker::kDefaultTimeout)
    {
        // The checker lives for this one call; await() runs the check to its end before the
        // checker goes out of scope.
        UpdateChecker checker(client, product, timeout);
        return await(checker.check(installed));
    }
    void answer(const QByteArray& body) { server.setRoute("/", RangeHttpServer::Route{body}); }
};

} // namespace

TEST(UpdateChecker, OffersOnlyANewerVersion)
{
    struct Case {
        const char* why;
        QByteArray body;
        QString installed;
        std::optional<AvailableUpdate> expected;
    };
    // Both versions come back in three-part form, so "v1.9" against "v2.0" is offered as 1.9.0 to
    // 2.0.0. A suffix doesn't count in the comparison: 1.0.0-rc1 becomes 1.0.0, equal to the
    // installed version, and nothing is offered. A missing or plain http download address keeps
    // the offer and swaps in the product page.
    const Case cases[] = {
        {"newer, https download", R"({"version":"1.0.1","downloadUrl":"https://dl.test/p.deb"})", "1.0.0",
         AvailableUpdate{"1.0.0", "1.0.1", QUrl("https://dl.test/p.deb")}},
        {"installed written loosely", R"({"version":"v2.0","downloadUrl":"https://dl.test/p.deb"})", "v1.9",
         AvailableUpdate{"1.9.0", "2.0.0", QUrl("https://dl.test/p.deb")}},
        {"suffix cut: equal", R"({"version":"1.0.0-rc1"})", "1.0.0", std::nullopt},
        {"older", R"({"version":"0.9.0"})", "1.0.0", std::nullopt},
        {"http download gives the product page", R"({"version":"1.1.0","downloadUrl":"http://dl.test/p.deb"})", "1.0.0",
         AvailableUpdate{"1.0.0", "1.1.0", QUrl("https://parlavox.test/")}},
        {"no download address", R"({"version":"1.1.0"})", "1.0.0",
         AvailableUpdate{"1.0.0", "1.1.0", QUrl("https://parlavox.test/")}},
        {"unreadable latest", R"({"version":"soon"})", "1.0.0", std::nullopt},
        {"unreadable installed", R"({"version":"9.0.0"})", "dev", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CheckerFixture f;
        f.answer(c.body);
        EXPECT_EQ(f.check(c.installed), c.expected);
    }
}

TEST(UpdateChecker, AHostileAnswerChangesNothing)
{
    // Well-formed JSON with a newer version, so the size limit is the one reason left to refuse
    // it.
    QByteArray huge = R"({"version":"9.0.0","pad":")" + QByteArray(ReleaseClient::kMaxReplyBytes + 10, 'x') + R"("})";
    struct Case {
        const char* why;
        RangeHttpServer::Route route;
    };
    // Where a version can be read it is 9.0.0, far above the installed 1.0.0, so an answer let
    // through by mistake would show up as an offer. A download address of the wrong type voids the
    // whole answer, unlike a missing one, which still gives an offer with the product page.
    const Case cases[] = {
        {"larger than the limit", {huge}},
        {"not JSON", {"<html>9.0.0</html>"}},
        {"a JSON array", {R"(["9.0.0"])"}},
        {"a JSON text", {R"("9.0.0")"}},
        {"version of the wrong type", {R"({"version":9})"}},
        {"download address of the wrong type", {R"({"version":"9.0.0","downloadUrl":{"a":1}})"}},
        {"server error", {{}, {}, 500}},
        {"redirect to plain http", {{}, {}, 302, "http://127.0.0.1:1/"}},
        {"cut short", {R"({"version":"9.0.0"})", {}, 0, {}, false, -1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CheckerFixture f;
        f.server.setRoute("/", c.route);
        EXPECT_EQ(f.check("1.0.0"), std::nullopt);
    }
}

TEST(UpdateChecker, SendsTheBareRequestOnly)
{
    CheckerFixture f;
    f.answer(R"({"version":"1.0.0"})");
    // The result doesn't matter here; the check is run for the request it leaves in the server's
    // record.
    f.check("1.0.0");
    // Exactly one request also rules out a retry or a second call.
    ASSERT_EQ(f.server.requests.size(), 1);
    const QByteArray header = f.server.requests.first().header;
    EXPECT_TRUE(header.startsWith("GET / HTTP/1.1\r\n")) << header.toStdString();
    EXPECT_FALSE(header.toLower().contains("cookie")) << header.toStdString();
    EXPECT_FALSE(header.toLower().contains("content-length")) << header.toStdString();
}

TEST(UpdateChecker, GivesUpWhenTheEndpointStalls)
{
    CheckerFixture f;
    // This version would be offered if the answer arrived whole, so nullopt shows that the wait
    // was given up.
    RangeHttpServer::Route stalled{R"({"version":"9.0.0"})"};
    stalled.stallAfter = 3;
    f.server.setRoute("/", stalled);
    // A short timeout replaces the default to keep the test quick; running out of time gives the
    // same nullopt as other failures.
    EXPECT_EQ(f.check("1.0.0", std::chrono::milliseconds(300)), std::nullopt);
}
