/*
 * Drives ModelManager.prepare() from HTTP request to verified file, with a local server standing
 * in for the primary and mirror sources. A test sets the routes first, may plant a part file or an
 * old copy, runs the preparation, then compares what is on disk, the state the manager reports and
 * the Range headers the server logged. The part file is the state that ties attempts together: its
 * length decides the offset of the next request, whichever source gets it. The archive tests go
 * one step further, to extraction into a folder. The redirect test calls a static check and needs
 * neither server nor manager.
 */
#include "app/core/preferences_store.h"
#include "app/models/model_manager.h"
#include "app/models/ranged_download.h"

#include "model_fixtures.h"
#include "support/async.h"
#include "support/range_http_server.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox;
namespace pt = parlavox::testing;
using namespace parlavox::models;
using parlavox::testing::await;
using parlavox::testing::waitUntil;
using Route = parlavox::testing::RangeHttpServer::Route;
using parlavox::testing::ArchiveEntry;

namespace {

// Downloads from a real loopback server into private folders.
class DownloadTest : public ::testing::Test {
protected:
    // The manager is built here and not in a constructor, so that a derived fixture's constructor
    // can still change idleTimeoutMs before it is copied into the options.
    void SetUp() override
    {
        // Fingerprints left in the preferences by another test would blur what this one remembers,
        // so the entry is removed before the manager exists.
        preferences.instance().remove(VerificationCache::preferenceKey);
        ModelManager::Options options;
        // With an empty catalogue the manager knows no model beforehand; the tests hand their
        // descriptors straight to prepare().
        options.catalogue = {};
        options.applicationSupportDirectory = root.filePath(QStringLiteral("support"));
        options.resourcesDirectory = root.filePath(QStringLiteral("bundled"));
        options.idleTimeout = std::chrono::milliseconds(idleTimeoutMs);
        manager = std::make_unique<ModelManager>(preferences, options);
        recorder = std::make_unique<pt::StateRecorder>(*manager);
    }
    void TearDown() override { recorder.reset(); }

    QString models() { return manager->locator().modelsDirectory(); }

    // A model served at /primary/<id> and /mirror/<id> (routes set by the test).
    ModelDescriptor model(const QString& id, const QByteArray& content)
    {
        // Digest and size are computed from content, so a route serving other bytes fails
        // verification. A test that needs a different expected size changes the descriptor
        // afterwards.
        return pt::singleFileModel(id, content, server.url("/primary/" + id.toLatin1()),
                                   server.url("/mirror/" + id.toLatin1()));
    }

    // Runs a preparation to its end and gives its failure, if any.
    std::optional<ModelFailure> prepare(const ModelDescriptor& d)
    {
        // Turns the thrown ModelError into a value that tests can compare. Another type of
        // exception is not caught here and makes the test fail.
        try {
            await(manager->prepare(d), 20000);
        } catch (const ModelError& e) {
            return e.failure();
        }
        return std::nullopt;
    }

    // Longer than the 20 seconds prepare() waits, so the idle time-out plays no part in ordinary
    // tests. Changing it after SetUp() has no effect.
    int idleTimeoutMs = 30000;
    // Members are destroyed in reverse order, so the folder, the preferences and the server all
    // outlive the manager that uses them.
    QTemporaryDir root;
    core::PreferencesStore preferences;
    pt::RangeHttpServer server;
    std::unique_ptr<ModelManager> manager;
    std::unique_ptr<pt::StateRecorder> recorder;
    // Long enough for the cut, stall and resume offsets used below, the largest being 120000, to
    // fall well inside the body.
    const QByteArray content = pt::patternBytes(300000);
};

} // namespace

// The plain path: one request, one verified file and one remembered fingerprint, then a second
// preparation that costs no request.
TEST_F(DownloadTest, FetchesVerifiesAndRemembers)
{
    const ModelDescriptor d = model("m", content);
    server.setRoute("/primary/m", {.body = content});
    EXPECT_EQ(prepare(d), std::nullopt);
    EXPECT_EQ(pt::readFile(models() + "/m.bin"), content);
    EXPECT_FALSE(QFileInfo::exists(manager->locator().partFile(d)));
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::ready);
    EXPECT_EQ(manager->stateOf(d).origin(), ModelOrigin::downloaded);
    // The recorder merges equal neighbours, so however many progress updates arrive, downloading
    // appears once in this list.
    EXPECT_EQ(recorder->availabilities("m"),
              (QList{ModelAvailability::downloading, ModelAvailability::verifying, ModelAvailability::ready}));
    EXPECT_TRUE(manager->verificationCache().isFingerprintCached(d, models() + "/m.bin"));
    EXPECT_EQ(server.requests.size(), 1);
    // With no part on disk the request carries no Range header at all, rather than one that starts
    // at 0.
    EXPECT_TRUE(server.requests[0].range.isEmpty());

    // A valid copy is not fetched again.
    EXPECT_EQ(prepare(d), std::nullopt);
    EXPECT_EQ(server.requests.size(), 1);
}

// Each case plants a part, prepares the model and compares the Range headers in order. The offset
// is the part's length: 1000 bytes give "bytes=1000-", and the 7 bytes of "garbage" give
// "bytes=7-".
TEST_F(DownloadTest, ResumesAndRestartsPartialTransfers)
{
    struct Case {
        const char* why;
        Route primary;
        QByteArray part;          // on disk before the preparation
        QList<QByteArray> ranges; // range headers the primary saw
    };
    // The planted "garbage" is not a prefix of the content, so the digest passes only if the full
    // response replaces it instead of being appended. In the last case a partial response starting
    // at 0 cannot continue a part of 1000 bytes, so a second request without a range follows,
    // logged as an empty string.
    const QList<Case> cases{
        {"resume from the part", {.body = content}, content.left(1000), {"bytes=1000-"}},
        {"server ignores the range: restart from 0", {.body = content, .ignoreRange = true}, "garbage", {"bytes=7-"}},
        {"206 from another byte: fresh request from 0",
         {.body = content, .wrongRangeStart = 0},
         content.left(1000),
         {"bytes=1000-", ""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh id for each case keeps its routes, its files and its entries in the request log
        // apart from those of the others.
        const QString id = QStringLiteral("r%1").arg(n++);
        const ModelDescriptor d = model(id, content);
        server.setRoute("/primary/" + id.toLatin1(), c.primary);
        pt::writeFile(manager->locator().partFile(d), c.part);
        EXPECT_EQ(prepare(d), std::nullopt);
        EXPECT_EQ(pt::readFile(models() + "/" + d.fileName), content);
        QList<QByteArray> ranges;
        for (const auto& r : server.requestsFor("/primary/" + id.toLatin1())) ranges << r.range;
        EXPECT_EQ(ranges, c.ranges);
    }
}

// Three ways to judge whether a part is complete: by its length, by the server's answer, and the
// case where an unknown size must not be taken for completeness.
TEST_F(DownloadTest, CompletePartsAreVerifiedWithoutTransfer)
{
    // Already as long as the catalogue size: no request at all.
    const ModelDescriptor whole = model("whole", content);
    pt::writeFile(manager->locator().partFile(whole), content);
    EXPECT_EQ(prepare(whole), std::nullopt);
    // This counts requests for every path, so it has to come before the cases below that do
    // contact the server.
    EXPECT_TRUE(server.requests.isEmpty());

    // The catalogue expects more than the server has: its 416 ends the transfer, the part is verified.
    ModelDescriptor longer = model("longer", content);
    // The descriptor now expects 300010 bytes while the part holds 300000, so length alone does
    // not complete it. The request starts at 300000, one past the last byte the server has. The
    // digest still belongs to content, so verification passes.
    longer.sizeBytes += 10;
    server.setRoute("/primary/longer", {.body = content});
    pt::writeFile(manager->locator().partFile(longer), content);
    EXPECT_EQ(prepare(longer), std::nullopt);
    // value(0) yields a default entry when nothing was logged, so a missing request fails the
    // comparison instead of reading outside the list.
    EXPECT_EQ(server.requestsFor("/primary/longer").value(0).range, "bytes=300000-");
    EXPECT_EQ(pt::readFile(models() + "/longer.bin"), content);

    // No part at all is never complete, even for an entry without a size.
    ModelDescriptor unsized = model("unsized", content);
    // An absent part has length 0, which equals this size. Comparing the two alone would send a
    // file that does not exist to verification.
    unsized.sizeBytes = 0;
    server.setRoute("/primary/unsized", {.body = content});
    EXPECT_EQ(prepare(unsized), std::nullopt);
    EXPECT_EQ(server.requestsFor("/primary/unsized").size(), 1);
    EXPECT_EQ(pt::readFile(models() + "/unsized.bin"), content);
}

// What the mirror is asked for depends on why the primary failed: a broken transfer keeps its
// bytes, a failed digest does not.
TEST_F(DownloadTest, FallsBackToTheMirror)
{
    // The primary dies mid-body: the mirror is asked for the rest only.
    const ModelDescriptor cut = model("cut", content);
    // The primary delivers 120000 bytes, and the mirror's range then covers the remaining 180000.
    // The digest over the joined file shows that the two pieces meet exactly.
    server.setRoute("/primary/cut", {.body = content, .cutAfter = 120000});
    server.setRoute("/mirror/cut", {.body = content});
    EXPECT_EQ(prepare(cut), std::nullopt);
    EXPECT_EQ(server.requestsFor("/mirror/cut").value(0).range, "bytes=120000-");
    EXPECT_EQ(pt::readFile(models() + "/cut.bin"), content);

    // A wrong file from the primary is thrown away: the mirror starts from 0.
    const ModelDescriptor wrong = model("wrong", content);
    // Another seed gives different bytes of the same length, so the size check cannot tell and
    // only the digest rejects the file.
    server.setRoute("/primary/wrong", {.body = pt::patternBytes(content.size(), 3)});
    server.setRoute("/mirror/wrong", {.body = content});
    EXPECT_EQ(prepare(wrong), std::nullopt);
    EXPECT_EQ(server.requestsFor("/mirror/wrong").value(0).range, "");

    // Redirects are followed.
    const ModelDescriptor moved = model("moved", content);
    // The target is an absolute URL on the same plain HTTP server, a change of address that the
    // redirect rule accepts.
    server.setRoute("/primary/moved", {.status = 302, .location = server.url("/elsewhere").toEncoded()});
    server.setRoute("/elsewhere", {.body = content});
    EXPECT_EQ(prepare(moved), std::nullopt);
    // The redirect counts as part of the primary's attempt, not as a failure that would move on to
    // the next source.
    EXPECT_TRUE(server.requestsFor("/mirror/moved").isEmpty());
}

// When both sources fail, the caller gets the mirror's failure, the state repeats it, and the part
// stays only if its bytes can still be continued.
TEST_F(DownloadTest, EverySourceFailingReportsTheLastFailure)
{
    struct Case {
        const char* why;
        Route primary, mirror;
        ModelFailure failure;
        bool keepsPart;
    };
    // The first case answers 404 and then 500, and expects the 500. Error responses leave no part
    // and a digest mismatch removes it, while bytes from a dropped connection are kept.
    const QList<Case> cases{
        {"HTTP errors", {.status = 404}, {.status = 500}, {ModelFailureKind::network, "HTTP 500"}, false},
        {"digest mismatch everywhere",
         {.body = pt::patternBytes(content.size(), 5)},
         {.body = pt::patternBytes(content.size(), 6)},
         {ModelFailureKind::checksum, ""},
         false},
        {"sources dying mid-body",
         {.body = content, .cutAfter = 1000},
         {.body = content, .cutAfter = 2000},
         {ModelFailureKind::network, ""},
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString id = QStringLiteral("f%1").arg(n++);
        const ModelDescriptor d = model(id, content);
        server.setRoute("/primary/" + id.toLatin1(), c.primary);
        server.setRoute("/mirror/" + id.toLatin1(), c.mirror);
        const auto failure = prepare(d);
        // Stops the test here if the preparation succeeded, because the lines below dereference
        // the optional.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.failure.kind);
        // This message names the mirror's URL, which differs for each id, so it is built here and
        // not stored in the table.
        if (c.failure.kind == ModelFailureKind::checksum) {
            EXPECT_EQ(failure->message, "Checksum mismatch from " + d.mirrorUrl.toString());
        } else if (!c.failure.message.isEmpty()) {
            // An empty message in the table means that only the kind is compared; the text for a
            // dropped connection is left open.
            EXPECT_EQ(failure->message, c.failure.message);
        }
        EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::missing);
        // The state must carry the same kind and message that were thrown, so that an observer of
        // states learns what the caller learned.
        EXPECT_EQ(manager->stateOf(d).failure(), failure);
        EXPECT_EQ(QFileInfo::exists(manager->locator().partFile(d)), c.keepsPart);
    }
    // "f2" is the third case, and rebuilding its descriptor gives the same part path. The total
    // also shows that cutAfter counts the bytes of one response, not an offset in the file.
    EXPECT_EQ(manager->locator().partLength(model("f2", content)), 3000) << "first source's 1000 bytes, then 2000 more";
}

// An orderly close before the announced length must not pass for the end of the body. Otherwise
// the short file would go to verification and its bytes would be lost to a checksum failure.
TEST_F(DownloadTest, AConnectionClosedBeforeItsLengthIsACutAndThePartStays)
{
    // The header announces the whole length; the first bytes come in the same packet and the
    // server closes right after them.
    const ModelDescriptor d = model("closed", content);
    // Each source sends 5000 bytes of its own response: the primary fills 0 to 4999, and the
    // mirror, asked from 5000, fills up to 9999.
    server.setRoute("/primary/closed", {.body = content, .closeAfter = 5000});
    server.setRoute("/mirror/closed", {.body = content, .closeAfter = 5000});
    const auto failure = prepare(d);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ModelFailureKind::network);
    EXPECT_EQ(manager->locator().partLength(d), 10000) << "both sources' bytes kept for a resume";
    EXPECT_EQ(server.requestsFor("/mirror/closed").value(0).range, "bytes=5000-");

    // Replacing the route lets the primary serve the whole body, so the second preparation can
    // finish from the 10000 bytes kept by the failed one.
    server.setRoute("/primary/closed", {.body = content});
    EXPECT_EQ(prepare(d), std::nullopt);
    // Qt may send a request again when it reads the close before the bytes, so the resume is
    // the last request, not the second.
    EXPECT_EQ(server.requestsFor("/primary/closed").constLast().range, "bytes=10000-");
    EXPECT_EQ(pt::readFile(models() + "/closed.bin"), content);
}

// Covers a pause in the middle of a transfer and one requested before it starts. Both end in the
// paused state, but only the first has bytes to resume from.
TEST_F(DownloadTest, PauseStopsAtOnceAndResumeContinues)
{
    const ModelDescriptor d = model("p", content);
    server.setRoute("/primary/p", {.body = content, .stallAfter = 100000});
    std::optional<ModelFailure> outcome;
    bool done = false;
    // Starts a preparation without waiting, so that the test can act while it runs. The outcome is
    // reset first because the same two variables serve both halves of the test.
    const auto start = [&](const ModelDescriptor& model) {
        outcome.reset();
        done = false;
        // The lambda captures nothing and takes everything as parameters: the coroutine frame
        // keeps copies of parameters, whereas captures would die with the temporary lambda at the
        // first suspension. The two pointers refer to locals of the test, which therefore has to
        // wait for done before it returns.
        [](ModelManager* m, ModelDescriptor d, std::optional<ModelFailure>* outcome, bool* done) -> QCoro::Task<> {
            try {
                co_await m->prepare(d);
            } catch (const ModelError& e) {
                *outcome = e.failure();
            }
            *done = true;
        }(manager.get(), model, &outcome, &done);
    };
    start(d);
    // Waits for the bytes to be in the part file, not just sent, so that the length checked after
    // the pause is exact.
    ASSERT_TRUE(waitUntil([&] { return manager->locator().partLength(d) == 100000; }));

    // The connection is stalled: only an immediate abort ends the transfer before the idle time-out.
    EXPECT_EQ(manager->pauseDownload(d), StopMode::pause);
    // Five seconds is far below the fixture's 30 second idle time-out, so finishing in time can
    // only come from the abort.
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(outcome, (ModelFailure{ModelFailureKind::cancelled, "Download stopped by the user (pause)."}));
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::paused);
    EXPECT_EQ(manager->locator().partLength(d), 100000);
    EXPECT_FALSE(manager->pauseDownload(d)) << "nothing runs any more";

    // Changes the existing route in place to stop stalling. The request log is untouched, so the
    // resume is entry 1 after the first request at entry 0.
    server.route("/primary/p").stallAfter = -1;
    EXPECT_EQ(prepare(d), std::nullopt);
    EXPECT_EQ(server.requestsFor("/primary/p").value(1).range, "bytes=100000-");
    EXPECT_EQ(pt::readFile(models() + "/p.bin"), content);

    // A pause asked before the transfer began (here while a damaged copy is hashed) ends it at its first chunk.
    const ModelDescriptor early = model("early", content);
    server.setRoute("/primary/early", {.body = content, .stallAfter = 100000});
    // The damaged copy has the right length, so it has to be hashed before it is rejected. That
    // delay puts the pause ahead of the transfer.
    pt::writeFile(models() + "/early.bin", pt::patternBytes(content.size(), 9));
    start(early);
    // No event loop runs between start() and this call, so the preparation has gone no further
    // than its first suspension.
    EXPECT_EQ(manager->pauseDownload(early), StopMode::pause);
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(outcome, (ModelFailure{ModelFailureKind::cancelled, "Download stopped by the user (pause)."}));
    EXPECT_EQ(manager->stateOf(early).availability(), ModelAvailability::paused);
    // Nothing of the transfer was kept, so a later preparation of this model would begin from byte
    // 0.
    EXPECT_EQ(manager->locator().partLength(early), 0);
}

// Two callers wait on one stalled transfer. Cancelling it must reach both, delete the part and
// leave the model as if it had never been requested.
TEST_F(DownloadTest, CancelDiscardsThePartAndJoinedCallersShareTheOutcome)
{
    const ModelDescriptor d = model("c", content);
    server.setRoute("/primary/c", {.body = content, .stallAfter = 50000});
    int failures = 0;
    const auto start = [&] {
        [](ModelManager* m, ModelDescriptor d, int* failures) -> QCoro::Task<> {
            try {
                co_await m->prepare(d);
            } catch (const ModelError& e) {
                // Counts only cancellations, so a total of 2 proves that both callers received
                // that kind and not, say, a network failure.
                if (e.kind() == ModelFailureKind::cancelled) ++*failures;
            }
        }(manager.get(), d, &failures);
    };
    start();
    // The second call finds the first preparation running and joins it; the single request checked
    // below depends on this.
    start();
    ASSERT_TRUE(waitUntil([&] { return manager->locator().partLength(d) == 50000; }));
    await(manager->cancelDownload(d), 5000);
    // The two callers are resumed separately from the cancellation's own task, so their count is
    // polled rather than read at once.
    EXPECT_TRUE(waitUntil([&] { return failures == 2; }));
    EXPECT_EQ(server.requests.size(), 1) << "two requests, one transfer";
    EXPECT_FALSE(QFileInfo::exists(manager->locator().partFile(d)));
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::missing);
    // The callers see a cancelled error, but the state records no failure, since the user asked
    // for the stop.
    EXPECT_FALSE(manager->stateOf(d).failure());
}

TEST_F(DownloadTest, JoinedPreparationsMakeOneTransfer)
{
    const ModelDescriptor d = model("j", content);
    server.setRoute("/primary/j", {.body = content});
    int succeeded = 0;
    for (int i = 0; i < 2; ++i) {
        // There is no catch here: a preparation that threw would skip the increment, and the wait
        // for 2 below would run out.
        [](ModelManager* m, ModelDescriptor d, int* succeeded) -> QCoro::Task<> {
            co_await m->prepare(d);
            ++*succeeded;
        }(manager.get(), d, &succeeded);
    }
    // A QCoro task runs at once up to its first suspension, so the preparation is already
    // registered before the event loop turns.
    EXPECT_TRUE(manager->isPreparing(d));
    ASSERT_TRUE(waitUntil([&] { return succeeded == 2; }));
    EXPECT_EQ(server.requests.size(), 1);
}

// Both refusals depend on the descriptor and the disk alone, so they must come before the first
// request, which the empty log at the end confirms.
TEST_F(DownloadTest, RefusalsBeforeAnyTransfer)
{
    ModelDescriptor huge = model("huge", content);
    // 2 to the power 60 bytes is about 1.15 billion gigabytes, more than the disk of a test
    // machine has free.
    huge.sizeBytes = qint64(1) << 60;
    const auto noSpace = prepare(huge);
    ASSERT_TRUE(noSpace);
    EXPECT_EQ(noSpace->kind, ModelFailureKind::notEnoughDiskSpace);
    // The figures in the message depend on the machine, so only its fixed beginning and end are
    // compared.
    EXPECT_TRUE(noSpace->message.startsWith("Needs ")) << noSpace->message.toStdString();
    EXPECT_TRUE(noSpace->message.endsWith(" free."));
    EXPECT_EQ(manager->stateOf(huge).availability(), ModelAvailability::missing);

    // This half applies only where models without a digest are refused. The route serves a good
    // body, so a request made by mistake would succeed and show up in the log.
    if (!ModelCatalogue::allowsUnverifiedModels()) {
        ModelDescriptor unverified = model("unverified", content);
        unverified.sha256.clear();
        server.setRoute("/primary/unverified", {.body = content});
        const auto refused = prepare(unverified);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind, ModelFailureKind::checksum);
    }
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST(RedirectPolicyTest, NeverFromHttpsToHttp)
{
    // From https only https is accepted; from http both http and https are. Other schemes are
    // refused, so a redirect can lead neither to ftp nor to a local file.
    const struct {
        const char* from;
        const char* to;
        bool allowed;
    } cases[] = {
        {"https://a/x", "https://b/y", true}, {"https://a/x", "http://b/y", false},
        {"https://a/x", "ftp://b/y", false},  {"http://a/x", "https://b/y", true},
        {"http://a/x", "http://b/y", true},   {"http://a/x", "file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(RangedDownload::isAllowedRedirect(QUrl(c.from), QUrl(c.to)), c.allowed);
    }
}

class StalledDownloadTest : public DownloadTest {
protected:
    // Runs before SetUp(), which copies the value into the manager's options.
    StalledDownloadTest() { idleTimeoutMs = 300; }
};

// Each source sends 1000 bytes and goes silent, so the time-out of 300 ms expires twice. The
// mirror continues at byte 1000, which gives the 2000 bytes expected at the end.
TEST_F(StalledDownloadTest, AStalledTransferEndsOnTheIdleTimeout)
{
    const ModelDescriptor d = model("s", content);
    server.setRoute("/primary/s", {.body = content, .stallAfter = 1000});
    server.setRoute("/mirror/s", {.body = content, .stallAfter = 1000});
    const auto failure = prepare(d);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ModelFailureKind::network);
    // A transfer that dies by itself ends as missing even though a part remains; paused is
    // reported when the user stopped it.
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::missing);
    EXPECT_EQ(manager->locator().partLength(d), 2000) << "the part survives a network failure";
}

// ---- Archives --------------------------------------------------------------------------------

namespace {

// The 40000 bytes here and the 8 of kTokens give an extracted size of 40008, far above the cap of
// 1000 used in one case below.
const QByteArray kEncoder = pt::patternBytes(40000, 1);
const QByteArray kTokens = "a 0\nb 1\n";

// Turns a single-file descriptor into one for an archive. The digest and size describe the packed
// file, while the extracted checksums and size describe its contents, so each stage is checked
// against its own values.
ModelDescriptor archiveModel(const ModelDescriptor& base, const QByteArray& archive)
{
    ModelDescriptor d = base;
    d.engine = ModelEngine::sherpaOnnx;
    d.fileName = base.id + QStringLiteral(".tar.bz2");
    d.archiveDirectory = base.id + QStringLiteral("-dir");
    d.sha256 = pt::sha256Hex(archive);
    d.sizeBytes = archive.size();
    // Names are given without the archive's top folder, which extraction strips. The encoder comes
    // first because the model is located on the first listed file.
    d.extractedChecksums = {{"encoder.int8.onnx", pt::sha256Hex(kEncoder)}, {"tokens.txt", pt::sha256Hex(kTokens)}};
    d.extractedSizeBytes = kEncoder.size() + kTokens.size();
    return d;
}

} // namespace

TEST_F(DownloadTest, ArchivesAreExtractedWithTheListedFilesOnly)
{
    // The two unlisted files add 13 bytes beyond extractedSizeBytes, and the extraction still has
    // to succeed without them appearing in the folder.
    const QByteArray archive = pt::makeTarBz2({
        {"top", {}, AE_IFDIR},
        {"top/encoder.int8.onnx", kEncoder},
        {"top/tokens.txt", kTokens},
        {"top/test_wavs/0.wav", "RIFF...."},
        {"top/README.md", "extra"},
    });
    const ModelDescriptor d = archiveModel(model("arch", {}), archive);
    server.setRoute("/primary/arch", {.body = archive});
    ASSERT_EQ(prepare(d), std::nullopt);
    const QString folder = models() + "/arch-dir";
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"encoder.int8.onnx", "tokens.txt"}));
    EXPECT_EQ(pt::readFile(folder + "/encoder.int8.onnx"), kEncoder);
    EXPECT_EQ(manager->locateModel(d)->file, folder + "/encoder.int8.onnx");
    EXPECT_EQ(QDir(models()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"arch-dir"})
        << "no archive, part or staging left";
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::ready);
}

// Every archive here downloads correctly and fails only afterwards. Extraction works in a separate
// folder, so an earlier model in the final folder must survive each failure.
TEST_F(DownloadTest, HostileOrBrokenArchivesLeaveTheOldModelIntact)
{
    const ArchiveEntry encoder{"top/encoder.int8.onnx", kEncoder};
    const ArchiveEntry tokens{"top/tokens.txt", kTokens};
    struct Case {
        const char* why;
        QList<ArchiveEntry> entries;
        ModelFailureKind kind;
        qint64 cap = -1; // extracted-size cap, when not the catalogue's
    };
    // The io cases are refused while entries are read, even when the offending entry is not a
    // listed file. The checksum cases extract without complaint and fail the comparison with the
    // listed digests; the altered tokens keep their 8 bytes, so only the digest differs.
    const QList<Case> cases{
        {"symlink in place of a listed file",
         {encoder, {"top/tokens.txt", {}, AE_IFLNK, "/etc/passwd"}},
         ModelFailureKind::io},
        {"hard link", {encoder, {"top/tokens.txt", {}, AE_IFREG, "top/encoder.int8.onnx", true}}, ModelFailureKind::io},
        {"unlisted symlink", {encoder, tokens, {"top/escape", {}, AE_IFLNK, "/"}}, ModelFailureKind::io},
        {"parent component", {encoder, tokens, {"top/../../evil.txt", "evil"}}, ModelFailureKind::io},
        {"absolute path", {encoder, tokens, {"/tmp/parlavox-evil.txt", "evil"}}, ModelFailureKind::io},
        {"device", {encoder, tokens, {"top/tty", {}, AE_IFCHR}}, ModelFailureKind::io},
        {"fifo", {encoder, tokens, {"top/pipe", {}, AE_IFIFO}}, ModelFailureKind::io},
        {"listed file twice", {encoder, tokens, tokens}, ModelFailureKind::io},
        {"more than the extracted size", {encoder, tokens}, ModelFailureKind::io, 1000},
        {"listed file missing", {encoder}, ModelFailureKind::checksum},
        {"listed file altered", {encoder, {"top/tokens.txt", "a 0\nc 1\n"}}, ModelFailureKind::checksum},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString id = QStringLiteral("h%1").arg(n++);
        const QByteArray archive = pt::makeTarBz2(c.entries);
        // The digest is taken from this very archive, so the download itself verifies and the
        // failure has to come from the extraction.
        ModelDescriptor d = archiveModel(model(id, {}), archive);
        if (c.cap >= 0) d.extractedSizeBytes = c.cap;
        server.setRoute("/primary/" + id.toLatin1(), {.body = archive});
        // Both sources serve the same archive; otherwise the mirror could succeed and replace the
        // old model.
        server.setRoute("/mirror/" + id.toLatin1(), {.body = archive});
        const QString target = models() + "/" + *d.archiveDirectory;
        // This old copy has the wrong content and lacks the tokens file, so it does not satisfy
        // prepare() and a download follows.
        pt::writeFile(target + "/encoder.int8.onnx", "previous model");

        const auto failure = prepare(d);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.kind) << failure->toString().toStdString();
        const QString expectedStart = c.kind == ModelFailureKind::io ? "Could not extract " + d.fileName + ": "
                                                                     : "The extracted contents of " + d.fileName;
        EXPECT_TRUE(failure->message.startsWith(expectedStart)) << failure->message.toStdString();
        EXPECT_EQ(pt::readFile(target + "/encoder.int8.onnx"), "previous model");
        EXPECT_FALSE(QFileInfo::exists(target + ".incomplete"));
        // The rejected archive is removed as well, which is why the mirror is asked for a whole
        // new copy.
        EXPECT_FALSE(QFileInfo::exists(models() + "/" + d.fileName));
        EXPECT_EQ(server.requestsFor("/mirror/" + id.toLatin1()).size(), 1) << "the next source was tried";
    }
    // Once "top/" is stripped, "../../evil.txt" resolved from a folder inside models would land
    // right beside models.
    EXPECT_FALSE(QFileInfo::exists(models() + "/../evil.txt"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/parlavox-evil.txt"));
}
