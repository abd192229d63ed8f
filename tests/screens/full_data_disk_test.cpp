// The data folder on a disk that fills up while the physician works: the root view with its
// modules over an encrypted database on a small RAM file system.
#include "app/audio/audio_cache_directory.h"
#include "app/audio/staged_recording.h"
#include "app/audio/wav_format.h"
#include "app/kit/translator.h"
#include "app/storage/report_service.h"

#include "screens/root_view_fixture.h"
#include "support/sized_tmpfs.h"
#include "support/text_fit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

QFileDialog* shownFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

class FullDataDiskTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(disk_.isMounted()) << disk_.error().toStdString();
        qputenv("XDG_DATA_HOME", disk_.path().toUtf8());
        startRootView("fr");
    }

    void TearDown() override
    {
        // Room again before the close: it writes what waits instead of asking.
        QFile::remove(disk_.path() + "/filler");
        RootViewFixture::TearDown();
    }

    // Takes every byte left on the disk.
    void fillTheDisk()
    {
        QFile filler(disk_.path() + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    void freeTheDisk() { ASSERT_TRUE(QFile::remove(disk_.path() + "/filler")); }

    QString tr(const QString& key, const QVariantMap& named = {})
    {
        return kit::Translator::forEngine(&engine_.qmlEngine())->translate(key, named);
    }
    QString shownText(const QString& name)
    {
        QQuickItem* item = window().find(name);
        return item ? item->property(item->property("message").isValid() ? "message" : "text").toString() : QString();
    }

    parlavox::testing::SizedTmpfs disk_{8 * 1024 * 1024};
};

} // namespace

// The banner names the full disk and holds until the edits are written, an export onto the
// full disk says why it failed without taking the banner's place, and the close says what to do.
TEST_F(FullDataDiskTest, TheFullDiskIsNamedUntilTheEditsAreWritten)
{
    storage::ReportService& reports = modules_->get<storage::ReportService>();
    const core::ReportPtr report = await(controller().createReport(QStringLiteral("Genou droit")));
    await(reports.flush());
    window().settle();

    fillTheDisk();
    report->title = QStringLiteral("Genou droit opéré");
    reports.scheduleReportWrite(report);
    await(reports.flush());
    ASSERT_EQ(reports.pendingWriteCount(), 1);
    const QString banner = tr(storage::ReportService::diskFullDescriptionKey);
    ASSERT_TRUE(window().waitFor("reportStoreBanner"));
    EXPECT_EQ(shownText("reportStoreBanner"), banner);

    // An export onto the full disk says why it failed; the banner stays.
    window().click("moreActionsButton");
    window().click("reportActionExport");
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownFileDialog()) != nullptr; })) << "no save dialog";
    dialog->selectFile(disk_.path() + "/genou.zip");
    QMetaObject::invokeMethod(dialog, "accept");
    const QString exportFailure = tr("notificationExportDiskFullDescription", {{"folder", disk_.path()}});
    EXPECT_TRUE(waitUntil([&] { return shownText("dashboardNotice") == exportFailure; }))
        << shownText("dashboardNotice").toStdString();
    EXPECT_EQ(shownText("reportStoreBanner"), banner);
    EXPECT_FALSE(QFileInfo::exists(disk_.path() + "/genou.zip"));

    // Closing asks, naming the full disk; once there is room again, "Retry" writes the edit.
    QCoro::Task<> closing = root_->handleWindowClose();
    ASSERT_TRUE(window().waitFor("closeUnsavedRetry"));
    EXPECT_EQ(shownText("closeUnsavedDescription"), tr("closeUnsavedDiskFullDescription", {{"count", 1}}));

    // Every one of these texts is read whole, in each language and at each interface size.
    QStringList faults;
    for (const QString language : {"fr", "en", "de", "it", "es"}) {
        kit::Translator::forEngine(&engine_.qmlEngine())->setLocaleTag(language);
        for (const auto size :
             {core::InterfaceSize::compact, core::InterfaceSize::standard, core::InterfaceSize::large}) {
            await(controller().setConfigField(&application::AppConfig::interfaceSize, size));
            window().settle();
            for (const char* shown : {"reportStoreBanner", "dashboardNotice", "closeUnsavedDescription"}) {
                QQuickItem* item = window().find(shown);
                if (!item) {
                    faults << QStringLiteral("%1 %2: no %3").arg(language, core::enumName(size), shown);
                    continue;
                }
                for (const QString& fault : parlavox::testing::unreadableTexts(item))
                    faults << QStringLiteral("%1 %2 %3: %4").arg(language, core::enumName(size), shown, fault);
            }
        }
    }
    EXPECT_EQ(faults, QStringList());
    kit::Translator::forEngine(&engine_.qmlEngine())->setLocaleTag("fr");
    freeTheDisk();
    window().click(window().waitFor("closeUnsavedRetry"));
    await(std::move(closing));
    EXPECT_EQ(reports.pendingWriteCount(), 0);
    EXPECT_FALSE(reports.writeFailure());
}

// Room again: the edits go through on their own at the next write, and the banner goes.
TEST_F(FullDataDiskTest, TheBannerGoesOnceTheEditsAreWritten)
{
    storage::ReportService& reports = modules_->get<storage::ReportService>();
    const core::ReportPtr report = await(controller().createReport(QStringLiteral("Genou droit")));
    await(reports.flush());
    fillTheDisk();
    report->title = QStringLiteral("Genou droit opéré");
    reports.scheduleReportWrite(report);
    await(reports.flush());
    ASSERT_TRUE(window().waitFor("reportStoreBanner"));

    freeTheDisk();
    window().click(window().waitFor("reportStoreRetry"));
    EXPECT_TRUE(waitUntil([&] { return window().find("reportStoreBanner") == nullptr; }));
    EXPECT_EQ(reports.pendingWriteCount(), 0);
}

// A new take that cannot be written keeps its recording for the next start: the close says so,
// and says that only the other edits would be lost.
TEST_F(FullDataDiskTest, TheCloseSaysWhichUnsavedTakesKeepTheirRecording)
{
    storage::ReportService& reports = modules_->get<storage::ReportService>();
    const core::ReportPtr report = await(controller().createReport(QStringLiteral("Genou droit")));
    await(reports.flush());
    const QString recording = audio::newStagedTakePath(audio::kRecordedTakeKind, report->id);
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(audio::buildWavHeader(1, 32000, 16000) + QByteArray(32000, '\x10'));
    }
    fillTheDisk();
    auto take = std::make_shared<core::Transcription>(QStringLiteral("genou sec"), QStringLiteral("Genou sec."),
                                                      std::chrono::seconds(1), QList<core::LexiconCorrection>{},
                                                      QStringLiteral("model"), std::nullopt);
    report->addTranscription(take);
    await(reports.saveTranscription(recording, report, take));
    ASSERT_EQ(reports.unstoredAudioCount(), 1);

    // The take alone: its recording is kept.
    QCoro::Task<> closing = root_->handleWindowClose();
    ASSERT_TRUE(window().waitFor("closeUnsavedRetry"));
    EXPECT_EQ(shownText("closeUnsavedDescription"), tr("closeUnsavedTakesDiskFullDescription", {{"count", 1}}));

    // With an edit besides, the edit would be lost and the take's recording is kept.
    report->title = QStringLiteral("Genou droit opéré");
    reports.scheduleReportWrite(report);
    window().click(window().waitFor("closeUnsavedRetry"));
    const QString both = tr("closeUnsavedDiskFullDescription", {{"count", 1}}) + QLatin1Char(' ')
        + tr("closeUnsavedTakesAlsoDescription", {{"count", 1}});
    EXPECT_TRUE(waitUntil([&] { return shownText("closeUnsavedDescription") == both; }))
        << shownText("closeUnsavedDescription").toStdString();

    // Closed without them: the recording is there for the next start.
    window().click(window().waitFor("closeUnsavedDiscard"));
    await(std::move(closing));
    EXPECT_TRUE(audio::holdsAudio(recording)) << "the close said the recording is kept";
}
