// A long take being transcribed in the root view: its card tells the time spent and how far
// the engine got, and a close during it says that the window is closing, ends without waiting
// for the engine, and keeps the take for the next start.
#include "app/application/startup_purge.h"
#include "app/core/pending_operation.h"
#include "app/core/row_id.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/wav_format.h"
#include "app/kit/translator.h"
#include "app/speech/pcm_audio_loader.h"
#include "app/speech/transcription_engines.h"

#include "screens/root_view_fixture.h"
#include "screens/selected_whisper_model.h"
#include "screens/window_close.h"
#include "speech/speech_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQuickItem>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

class TranscriptionProgressTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        for (const QString& path : application::takesLeftInAudioCache()) QFile::remove(path);
        startRootView("fr");
        parlavox::testing::loadWhisperModel(modules_->get<speech::TranscriptionEngines>(), state(), scratch_);
    }
    void TearDown() override
    {
        RootViewFixture::TearDown();
        for (const QString& path : application::takesLeftInAudioCache()) QFile::remove(path);
    }

    // Two and a half minutes of speech staged in the audio cache as an imported take is, without
    // its length, and queued for `report`.
    QString queueLongTake(const core::ReportPtr& report)
    {
        const auto speech = speech::loadPcmAudio(
            speech::WavFileAudioSource{parlavox::testing::makeSpeechWav(scratch_, QStringLiteral("speech.wav"))});
        QByteArray samples;
        while (samples.size() < 16000 * 2 * 150) {
            for (float sample : speech.samples) {
                const qint16 value = qint16(std::clamp(sample, -1.0f, 1.0f) * 32767);
                samples.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
            }
        }
        const QString path = QDir(audio::audioCacheDirectory())
                                 .filePath(QStringLiteral("recording_%1.wav").arg(QDateTime::currentMSecsSinceEpoch()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(audio::buildWavHeader(1, samples.size(), 16000));
        file.write(samples);
        file.close();
        controller().enqueueTranscription(report, QStringLiteral("fr"), path, std::nullopt, std::nullopt, false);
        return path;
    }

    QString textOf(const QString& name)
    {
        QQuickItem* item = window().find(name);
        return item ? item->property("text").toString() : QString();
    }
    QString translated(const QString& key)
    {
        return kit::Translator::forEngine(&engine_.qmlEngine())->translateKey(key);
    }

    QTemporaryDir scratch_;
};

} // namespace

TEST_F(TranscriptionProgressTest, TheCardTellsTheTimeSpentAndThenThatTheTextIsBeingFinished)
{
    const core::ReportPtr report = await(controller().createReport(QStringLiteral("Scanner thoracique")));
    // A job under way for as long as the test needs, however fast the engine would be.
    auto job = std::make_shared<core::PendingTranscription>(core::newRowId(), report, QStringLiteral("fr"),
                                                            scratch_.filePath(QStringLiteral("take.wav")), std::nullopt,
                                                            std::nullopt, false);
    job->startedAt = QDateTime::currentDateTime();
    {
        application::StateAction action;
        state().setLoadModelStatus(models::LoadModelStatus::idle);
        state().appendOperation(job);
        state().setCurrentOperation(job);
        state().setCurrentProgress(0.3);
    }
    ASSERT_TRUE(window().waitFor(QStringLiteral("takeWorkBar")));
    const QString first = textOf(QStringLiteral("placeholderTime"));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        const QString now = textOf(QStringLiteral("placeholderTime"));
        return !now.isEmpty() && now != first;
    })) << "the time beside the label stays at "
        << first.toStdString();
    EXPECT_TRUE(textOf(QStringLiteral("takeWorkText")).endsWith(QStringLiteral(" %")));

    // Decoded: no share is claimed for the text still to be prepared.
    state().setCurrentProgress(1.0);
    EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("takeWorkText")) == translated("takeWorkFinishing"); }));
    QQuickItem* bar = window().find(QStringLiteral("takeWorkBar"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->property("indeterminate").toBool());

    application::StateAction action;
    state().setCurrentOperation(nullptr);
    state().removeOperation(job);
}

TEST_F(TranscriptionProgressTest, AClosingDuringATranscriptionSaysSoAndKeepsTheTake)
{
    const core::ReportPtr report = await(controller().createReport(QStringLiteral("Scanner thoracique")));
    const QString take = queueLongTake(report);
    ASSERT_TRUE(waitUntil([&] { return state().currentProgress().has_value(); }, 60000)) << "the engine tells";

    bool closed = false;
    parlavox::testing::startWindowClose(*root_, closed);
    EXPECT_TRUE(waitUntil([&] { return closed || window().find(QStringLiteral("closingDescription")); }));
    EXPECT_EQ(textOf(QStringLiteral("closingDescription")),
              translated("closingDescription") + QLatin1Char(' ') + translated("closingTakesKeptDescription"));
    // The engine's decode is stopped, not waited for (it would take minutes here).
    ASSERT_TRUE(waitUntil([&] { return closed; }, 60000));
    EXPECT_TRUE(waitUntil([&] { return modules_->get<speech::TranscriptionEngines>().whisper.runningDecodes() == 0; }));
    EXPECT_EQ(application::takesLeftInAudioCache(), QStringList{take}) << "kept for the next start";
}
