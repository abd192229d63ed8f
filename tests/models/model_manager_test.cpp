/*
 * Checks how models already on disk are found, verified, remembered, moved and deleted, without a
 * download. ManagerTest plants files in private support and bundled folders, then builds a manager
 * on them. Building a second manager in the same test plays the next start of the application,
 * because folders and preferences carry over. initialise() scans and starts verifications that may
 * outlast it, so tests read the final state through settled(). The first two tests cover only text
 * and progress formatting.
 */
#include "app/core/preferences_store.h"
#include "app/models/format_byte_size.h"
#include "app/models/model_manager.h"
#include "app/models/model_verification.h"

#include "model_fixtures.h"
#include "support/async.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox;
namespace pt = parlavox::testing;
using namespace parlavox::models;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

TEST(FormatByteSizeTest, FrenchDecimalUnits)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Ko and Mo are rounded to whole numbers, half upwards, and Go to one decimal. The unit is
    // chosen before rounding: 999500 is below a million, so it reads "1000 Ko" and not "1 Mo".
    const Case cases[] = {
        {0, "0 Ko"},
        {499, "0 Ko"},
        {500, "1 Ko"},
        {999499, "999 Ko"},
        {999500, "1000 Ko"},
        {1000000, "1 Mo"},
        {999999999, "1000 Mo"},
        {1000000000, "1.0 Go"},
        {3095033483, "3.1 Go"},
        {874188075, "874 Mo"},
        {487170055, "487 Mo"},
        {3443763168, "3.4 Go"},
        {2474178720, "2.5 Go"},
        {6169341984, "6.2 Go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatByteSize(c.bytes), QString::fromLatin1(c.text));
    }
}

TEST(ModelStateTest, ProgressAndTextForm)
{
    const ModelDescriptor& largeV3 = ModelCatalogue::defaultTranscriptionModel();
    EXPECT_EQ(ModelState::initial(largeV3).toString(), u"ModelState(large-v3, missing, none, 0.0)");
    struct Case {
        qint64 downloaded, total;
        const char* progress;
    };
    // The text keeps a decimal for whole values, avoids an exponent for 1 of 100000, and shows a
    // dash when the total is 0 and no fraction exists.
    const Case cases[] = {
        {1, 4, "0.25"}, {4, 4, "1.0"}, {1, 3, "0.3333333333333333"}, {1, 100000, "0.00001"}, {1, 0, "-"},
    };
    for (const Case& c : cases) {
        const ModelState state(largeV3, ModelAvailability::downloading, ModelOrigin::none, c.downloaded, c.total);
        EXPECT_EQ(state.toString(), QStringLiteral("ModelState(large-v3, downloading, none, %1)").arg(c.progress));
    }
    EXPECT_FALSE(ModelState(largeV3, ModelAvailability::downloading, ModelOrigin::none, 5, 0).progress());
    // More bytes than announced, here 9 of 4, must not push the progress above 1.
    EXPECT_EQ(ModelState(largeV3, ModelAvailability::downloading, ModelOrigin::none, 9, 4).progress(), 1.0);
    const ModelError error(ModelFailureKind::checksum, QStringLiteral("bad"));
    EXPECT_STREQ(error.what(), "checksum: bad");
}

namespace {

// A manager on private folders: application support, bundled copies and its own preferences.
class ManagerTest : public ::testing::Test {
protected:
    // The bundled folder is only named, not created, so most tests also run with no bundled copies
    // present.
    void SetUp() override
    {
        preferences.instance().remove(VerificationCache::preferenceKey);
        support = root.filePath(QStringLiteral("support"));
        bundled = root.filePath(QStringLiteral("bundled"));
        QDir().mkpath(support);
    }

    // Each call gives a manager that has no states yet but shares the folders and the stored
    // fingerprints with the ones before it.
    std::unique_ptr<ModelManager> makeManager(QList<ModelDescriptor> catalogue)
    {
        ModelManager::Options options;
        options.catalogue = std::move(catalogue);
        options.applicationSupportDirectory = support;
        options.resourcesDirectory = bundled;
        return std::make_unique<ModelManager>(preferences, options);
    }

    QString models() const { return support + QStringLiteral("/models"); }

    // The settled state after the scan and the verifications it started.
    static ModelState settled(ModelManager& manager, const ModelDescriptor& d)
    {
        // Call this after initialise(), since before the scan a model may not be verifying yet. If
        // the wait runs out, the failure is noted and the current state is returned anyway.
        EXPECT_TRUE(waitUntil([&] { return manager.stateOf(d).availability() != ModelAvailability::verifying; }));
        return manager.stateOf(d);
    }

    QTemporaryDir root;
    QString support;
    QString bundled;
    core::PreferencesStore preferences;
};

// Describes an archive that is never built: the word "archive" only supplies a digest and a size
// of 7 bytes. Tests write the extracted files themselves, and the order of files matters because
// the first one locates the model.
ModelDescriptor archiveModel(const QString& id, const QList<std::pair<QString, QByteArray>>& files)
{
    ModelDescriptor d = pt::singleFileModel(id, "archive", {}, {});
    d.engine = ModelEngine::sherpaOnnx;
    d.fileName = id + QStringLiteral(".tar.bz2");
    d.archiveDirectory = id;
    for (const auto& [name, content] : files) {
        d.extractedChecksums.append({name, pt::sha256Hex(content)});
        d.extractedSizeBytes += content.size();
    }
    return d;
}

} // namespace

// Four models cover a good file, a damaged one, a part with bytes and an empty part. The good one
// is then followed over two further starts.
TEST_F(ManagerTest, ScanGivesFirstStatesAndRemembersPassedTests)
{
    const QByteArray content = pt::patternBytes(5000);
    const ModelDescriptor ok = pt::singleFileModel(QStringLiteral("ok"), content, {}, {});
    const ModelDescriptor bad = pt::singleFileModel(QStringLiteral("bad"), content, {}, {});
    const ModelDescriptor partial = pt::singleFileModel(QStringLiteral("partial"), content, {}, {});
    const ModelDescriptor emptyPart = pt::singleFileModel(QStringLiteral("empty-part"), content, {}, {});
    pt::writeFile(models() + "/ok.bin", content);
    pt::writeFile(models() + "/bad.bin", pt::patternBytes(5000, 99));
    // The damaged file also has 5000 bytes, so its length gives nothing away and only hashing can
    // find it.
    pt::writeFile(models() + "/partial.bin.part", content.left(100));
    // A part without bytes offers nothing to resume, so it must count as missing and not as
    // paused.
    pt::writeFile(models() + "/empty-part.bin.part", {});
    const QList<ModelDescriptor> catalogue{ok, bad, partial, emptyPart};

    {
        auto manager = makeManager(catalogue);
        pt::StateRecorder recorder(*manager);
        await(manager->initialise());
        EXPECT_EQ(manager->stateOf(partial).availability(), ModelAvailability::paused);
        EXPECT_EQ(manager->stateOf(partial).downloadedBytes(), 100);
        EXPECT_EQ(manager->stateOf(emptyPart).availability(), ModelAvailability::missing);
        EXPECT_EQ(settled(*manager, ok).availability(), ModelAvailability::ready);
        const ModelState corrupted = settled(*manager, bad);
        EXPECT_EQ(corrupted.availability(), ModelAvailability::corrupted);
        EXPECT_EQ(corrupted.failure(),
                  (ModelFailure{ModelFailureKind::checksum, "The file on disk does not match its expected checksum."}));
        EXPECT_EQ(recorder.availabilities("ok"), (QList{ModelAvailability::verifying, ModelAvailability::ready}));
        // Only the file that passed is remembered, so the damaged one is hashed again at each
        // start.
        EXPECT_EQ(manager->verificationCache().load().keys(), QStringList{"ok.bin"});
    }
    {
        // Next start: the unchanged file is vouched for by the cache and not hashed again.
        auto manager = makeManager(catalogue);
        pt::StateRecorder recorder(*manager);
        await(manager->initialise());
        EXPECT_EQ(recorder.availabilities("ok"), QList{ModelAvailability::ready});
    }
    {
        // Touched (same length, new time): hashed again.
        QFile file(models() + "/ok.bin");
        // ReadWrite opens the file without truncating it, so the content stays and only the
        // modification time moves. That alone has to void the fingerprint.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        file.close();
        auto manager = makeManager(catalogue);
        pt::StateRecorder recorder(*manager);
        await(manager->initialise());
        EXPECT_EQ(settled(*manager, ok).availability(), ModelAvailability::ready);
        EXPECT_EQ(recorder.availabilities("ok"), (QList{ModelAvailability::verifying, ModelAvailability::ready}));
    }
}

// One bad value discards the good entries too. The cost is only a new hash, whereas a half-read
// cache could vouch for a file wrongly.
TEST_F(ManagerTest, MalformedVerificationCacheIsDroppedWhole)
{
    const struct {
        const char* why;
        QString stored;
    } cases[] = {
        {"a number among the values", R"({"ok.bin":"5000:1","other.bin":5})"},
        {"not JSON", "{nope"},
        {"an array", R"(["ok.bin"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The text is stored before the manager is built, as it would be when left by an earlier
        // run.
        preferences.writeStringPreference(VerificationCache::preferenceKey, c.stored);
        auto manager = makeManager({});
        EXPECT_TRUE(manager->verificationCache().load().isEmpty());
    }
}

// With identical copies in both places the bundled one is used, and initialise() removes the
// downloaded one, which would only take up space.
TEST_F(ManagerTest, BundledCopyWinsAndTheDownloadedOneGoes)
{
    const QByteArray content = pt::patternBytes(3000);
    const ModelDescriptor d = pt::singleFileModel(QStringLiteral("both"), content, {}, {});
    pt::writeFile(bundled + "/both.bin", content);
    pt::writeFile(models() + "/both.bin", content);
    auto manager = makeManager({d});
    // Locating looks at the disk directly and needs no scan first.
    EXPECT_EQ(manager->locateModel(d)->origin, ModelOrigin::bundled);
    await(manager->initialise());
    const ModelState state = settled(*manager, d);
    EXPECT_EQ(state.availability(), ModelAvailability::ready);
    EXPECT_EQ(state.origin(), ModelOrigin::bundled);
    EXPECT_FALSE(QFileInfo::exists(models() + "/both.bin"));

    // Deleting leaves the bundled copy, which is verified again.
    await(manager->deleteModel(d));
    EXPECT_EQ(settled(*manager, d).origin(), ModelOrigin::bundled);
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::ready);
    EXPECT_TRUE(QFileInfo::exists(bundled + "/both.bin"));
}

TEST_F(ManagerTest, ArchiveVerificationCoversEveryFile)
{
    // An archive model counts as verified only when each listed file matches, although finding its
    // first file is enough to locate it.
    const QByteArray a = "first file", b = "second file";
    const ModelDescriptor d = archiveModel(QStringLiteral("arch"), {{"a.onnx", a}, {"b.txt", b}});
    pt::writeFile(models() + "/arch/a.onnx", a);
    auto manager = makeManager({d});
    // Located on its first file, but the missing second file fails the test.
    ASSERT_TRUE(manager->locateModel(d));
    EXPECT_FALSE(await(manager->verifyModel(d)));
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::corrupted);

    pt::writeFile(models() + "/arch/b.txt", b);
    EXPECT_TRUE(await(manager->verifyModel(d)));
    // A ready archive model reports the size of the packed archive, here 7 bytes, and not the sum
    // of its extracted files.
    EXPECT_EQ(manager->stateOf(d).downloadedBytes(), d.sizeBytes);

    // Replacing the second file (not the first) is noticed at the next start.
    pt::writeFile(models() + "/arch/b.txt", "second fil!");
    QFile touched(models() + "/arch/b.txt");
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Setting the time a minute back makes it differ from the recorded one even where the file
    // system stores coarse times.
    touched.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    touched.close();
    // The new manager reads the fingerprint stored by the first. It has to cover b.txt too, or the
    // unchanged a.onnx would let the model pass.
    auto next = makeManager({d});
    await(next->initialise());
    EXPECT_EQ(settled(*next, d).availability(), ModelAvailability::corrupted);
}

// Without a digest there is nothing to compare, so existence decides: the check fails before the
// file is written and passes afterwards, whatever it contains.
TEST_F(ManagerTest, EmptyDigestPassesOnceTheFileExists)
{
    ModelDescriptor d = pt::singleFileModel(QStringLiteral("nodigest"), "x", {}, {});
    d.sha256.clear();
    auto manager = makeManager({d});
    EXPECT_FALSE(await(verifyFileDigest(d, models() + "/nodigest.bin")));
    pt::writeFile(models() + "/nodigest.bin", "anything");
    EXPECT_TRUE(await(verifyFileDigest(d, models() + "/nodigest.bin")));
}

// Older copies lie directly in the support folder. One moves into models, and the other is deleted
// because models already holds that file.
TEST_F(ManagerTest, LegacyCopiesMoveIntoTheModelsFolder)
{
    const ModelDescriptor moved = pt::singleFileModel(QStringLiteral("moved"), "m", {}, {});
    const ModelDescriptor duplicate = pt::singleFileModel(QStringLiteral("dup"), "d", {}, {});
    pt::writeFile(support + "/moved.bin", "m");
    // The two copies differ on purpose, so the last line can tell that the one in models was kept
    // and not overwritten.
    pt::writeFile(support + "/dup.bin", "old");
    pt::writeFile(models() + "/dup.bin", "d");
    auto manager = makeManager({moved, duplicate});
    manager->locator().moveLegacyCopies(manager->catalogue());
    EXPECT_EQ(pt::readFile(models() + "/moved.bin"), "m");
    EXPECT_FALSE(QFileInfo::exists(support + "/moved.bin"));
    EXPECT_FALSE(QFileInfo::exists(support + "/dup.bin"));
    EXPECT_EQ(pt::readFile(models() + "/dup.bin"), "d");
}

TEST_F(ManagerTest, DeleteRemovesEveryLeftoverAndSizesCountFilesOnly)
{
    // Plants the four things a model can leave behind: its folder, the unfinished extraction
    // folder, the part and the archive.
    const ModelDescriptor d = archiveModel(QStringLiteral("gone"), {{"a.onnx", "a"}});
    pt::writeFile(models() + "/gone/a.onnx", "a");
    pt::writeFile(models() + "/gone.incomplete/a.onnx", "a");
    pt::writeFile(models() + "/gone.tar.bz2.part", "12345");
    pt::writeFile(models() + "/gone.tar.bz2", "1234567");
    auto manager = makeManager({d});
    EXPECT_EQ(manager->directorySize(), 1 + 1 + 5 + 7);
    // The link points to the 7-byte archive; following it would raise the total from 14 to 21.
    QFile::link(models() + "/gone.tar.bz2", models() + "/link");
    EXPECT_EQ(manager->directorySize(), 14) << "links count nothing";

    await(manager->deleteModel(d));
    EXPECT_EQ(manager->stateOf(d).availability(), ModelAvailability::missing);
    // The link's target is gone by now, and QDir lists a broken link only with the System filter.
    // Deleting must leave this unrelated entry alone.
    EXPECT_EQ(QDir(models()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{"link"});
}
