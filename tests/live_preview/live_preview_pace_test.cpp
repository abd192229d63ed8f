// The live preview against a real model of the size physicians use: whisper.cpp on the
// processor, the dictate panel's real QML, the recorder fed by the harness's microphone.
// A program of its own, with more time than the others: every live window is a full encoder
// pass of a large model.

#include "screens/dictate_panel_fixture.h"

#include "speech/speech_fixtures.h"
#include "support/log_capture.h"
#include "support/pipe_source.h"

#include <QDir>

#include <sched.h>

namespace parlavox::screens {
namespace {

using testing::await;
using testing::waitUntil;

using LivePreviewPaceTest = DictatePanelFixture;

// Every thread of the process, and those they start, on the first two processors: the pace of
// a two-core machine, whatever this one has (on eight free cores the model keeps pace).
bool runOnTwoProcessors()
{
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    bool all = true;
    for (const QString& task : QDir(u"/proc/self/task"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        all = sched_setaffinity(pid_t(task.toInt()), sizeof two, &two) == 0 && all;
    return all;
}

// A model of large-v3-turbo's size (its 32-layer encoder, 1280 wide, encodes a whole 30 s
// window for every live window) on the processor cannot decode as fast as the physician speaks.
TEST_F(LivePreviewPaceTest, ALargeModelThatCannotKeepPaceStopsThePreviewAndSaysSo)
{
    testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    QTemporaryDir scratch;
    const QString model = testing::makeWhisperModel(scratch, u"large.bin"_qs,
                                                    {u"--width"_qs, u"1280"_qs, u"--heads"_qs, u"20"_qs,
                                                     u"--audio-layers"_qs, u"32"_qs, u"--text-layers"_qs, u"4"_qs,
                                                     u"--mels"_qs, u"128"_qs});
    auto& whisper = f.parts.engines->whisper;
    await(whisper.load(model), 600000);
    ASSERT_TRUE(runOnTwoProcessors());
    auto report = f.listedReport(u"Consultation"_qs);
    f.select(report);
    modelReady(true);
    DictatePanelState* panel = load(980, 420);
    ASSERT_TRUE(panel);
    testing::LogCapture log;
    int decodes = 0;
    QObject::connect(&f.live, &speech::LiveTranscriber::decodeSettled, [&] { ++decodes; });
    qsizetype received = 0;
    QObject::connect(f.state.sessionRecorder(), &audio::RecorderSession::pcmChunk,
                     [&](const QByteArray& chunk) { received += chunk.size(); });

    // Short phrases with pauses: live windows of two to three seconds, each a full encoder pass
    // of 30 s. The last pause is long enough to close a window whatever the audio path holds back.
    QByteArray phrases;
    const QByteArray pause(32000, '\0'); // 1 s
    for (const QString& text : {u"Douleur thoracique depuis hier."_qs, u"Pas de fièvre."_qs, u"Tension normale."_qs,
                                u"Auscultation claire."_qs}) {
        phrases += testing::makeSpeechPcm(scratch, text, text.left(4)) + pause;
    }
    phrases += pause + pause;
    microphone.feed(phrases);
    await(f.state.sessionRecorder()->start(audio::InputDevice{microphone.deviceId(), u"TestMic"_qs}, true));
    f.live.start(u"fr"_qs);
    // Three full decodes (a tentative one, then two windows): minutes on a busy two-core machine.
    ASSERT_TRUE(waitUntil([&] { return f.live.transcript().pace == speech::LivePace::behind; }, 1500000))
        << "pace " << int(f.live.transcript().pace) << " after " << decodes << " decodes";

    // The preview has stopped and says so, beside the words it had committed; the take goes on.
    EXPECT_FALSE(f.live.isActive());
    EXPECT_TRUE(log.contains(u"Live transcription is behind: "_qs));
    ASSERT_TRUE(waitUntil([&] { return panel->liveBehind(); }));
    EXPECT_TRUE(panel->showsLive());
    EXPECT_TRUE(panel->recording());
    EXPECT_EQ(f.state.sessionRecorder()->state(), audio::RecorderState::recording);
    QQuickItem* chip = itemWithText(window_->contentItem(), u"Aperçu arrêté : trop lent sur cet ordinateur"_qs);
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isVisible());
    saveToGallery(u"dashboard_dictate_live_behind_light"_qs);

    // No backlog: no decode runs, and the speech that keeps coming is not decoded.
    EXPECT_EQ(whisper.runningDecodes(), 0);
    const int settled = decodes;
    const qsizetype before = received;
    const QByteArray more = testing::makeSpeechPcm(scratch, u"Abdomen souple."_qs, u"more"_qs) + pause + pause;
    microphone.feed(more);
    // The audio path may hold back the last fraction of a second.
    ASSERT_TRUE(waitUntil([&] { return received >= before + more.size() - pause.size(); }, 60000));
    EXPECT_EQ(decodes, settled);
    EXPECT_EQ(whisper.runningDecodes(), 0);
    EXPECT_TRUE(panel->liveBehind());

    await(f.state.sessionRecorder()->discard());
    await(f.live.reset());
    whisper.unload();
}

} // namespace
} // namespace parlavox::screens
