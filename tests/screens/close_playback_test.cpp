// What the window's close leaves of a take's audio: the database it closed stays closed and
// the playback folder it cleared stays empty, whatever the take list still asks for.
#include "app/audio/take_audio_cache.h"
#include "app/audio/wav_format.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_service.h"

#include "screens/root_view_fixture.h"

#include <QFile>
#include <QFileInfo>

using namespace parlavox;
using parlavox::testing::await;

namespace {

class ClosePlaybackTest : public parlavox::testing::RootViewFixture {
protected:
    // A take of 400 ms with its audio stored in the database.
    core::TranscriptionPtr storedTake(const core::ReportPtr& report)
    {
        auto take = std::make_shared<core::Transcription>(
            QStringLiteral("Douleur thoracique."), QStringLiteral("Douleur thoracique."),
            std::chrono::milliseconds(400), QList<core::LexiconCorrection>(), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, false, core::TakeAudioState::stored);
        report->addTranscription(take);
        report->recomputeTexts();
        const QString wav = scratch_.filePath(take->id + QStringLiteral(".wav"));
        QFile file(wav);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(audio::buildWavHeader(1, 12800, 16000) + QByteArray(12800, '\x10'));
        file.close();
        await(modules_->get<storage::ReportService>().saveTranscription(wav, report, take));
        state().replaceReport(report);
        return take;
    }

    QTemporaryDir scratch_;
};

} // namespace

// The take list can ask for a take's waveform and duration after the close has released the
// playback cache (a row built late): nothing is read, the database is not opened again under
// a module about to go, and no plaintext copy of the take comes back on disk.
TEST_F(ClosePlaybackTest, AWaveformAskedAfterTheCloseReadsNothingBack)
{
    startRootView();
    await(controller().updateConfig([](application::AppConfig& config) { config.keepDataOnClose = true; }));
    const core::ReportPtr report = await(controller().createReport(QStringLiteral("Consultation M. Dupont")));
    ASSERT_TRUE(report);
    const core::TranscriptionPtr take = storedTake(report);
    audio::TakeAudioCache& cache = modules_->get<audio::TakeAudioCache>();
    const std::optional<QString> playing = await(cache.materialise(take->id));
    ASSERT_TRUE(playing.has_value()) << "the take plays before the close";

    await(root_->handleWindowClose());
    storage::DatabaseProvider& database = modules_->get<storage::DatabaseProvider>();
    ASSERT_FALSE(database.hasConnection()) << "the close closed the database";
    EXPECT_FALSE(QFileInfo::exists(*playing));

    EXPECT_TRUE(await(cache.peaksOf(take->id)).isEmpty());
    EXPECT_EQ(await(cache.durationOf(take->id)), std::nullopt);
    EXPECT_FALSE(database.hasConnection()) << "the database was opened again after the close";
    EXPECT_FALSE(QFileInfo::exists(*playing)) << "the take's audio is back in the playback folder";
}
