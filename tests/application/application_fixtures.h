/*
 * Sets up application tests: it builds a controller from real parts and supplies scripted
 * transcription answers and audio takes. A test queues answers on the scripted engine, can hold
 * them back with a latch, and writes its takes to disk. The fixture owns the state, notices and
 * preferences that the controller parts are built on. Its database helpers wait for their result,
 * so a test can check it on the next line. The stored settings outlive a fixture, which is why it
 * removes their key both when it starts and when it ends.
 */
#pragma once

#include "app/audio/audio_cache_directory.h"
#include "app/audio/wav_format.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/core/report.h"
#include "app/speech/transcription_engine.h"

#include "speech/speech_fixtures.h"
#include "support/app_controller_parts.h"
#include "support/async.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

namespace parlavox::testing {

// Opens once; waiters resume from the event loop.
class Latch : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    void open()
    {
        // The flag is set before the signal goes out, so a waiter resumed by it, or a later
        // wait(), already finds the latch open.
        open_ = true;
        emit opened();
    }
    QCoro::Task<> wait()
    {
        // Without this check a wait that begins after open() would hang, because the signal it
        // needs has already been sent.
        if (open_) co_return;
        co_await qCoro(this, &Latch::opened);
    }
signals:
    void opened();

private:
    bool open_ = false;
};

// An engine that answers scripted results (or failures) in order, optionally after a latch.
class ScriptedEngine : public speech::TranscriptionEngine {
public:
    QCoro::Task<> load(QString, speech::ModelFileExpectation) override { co_return; }
    QCoro::Task<speech::TranscriptionResult> transcribe(speech::TranscriptionRequest request) override
    {
        // Recorded before the gate, so a test can see that a request has arrived while its answer
        // is still held back.
        requests.push_back(request);
        if (gate) {
            auto waiting = gate->wait();
            co_await waiting;
        }
        if (answers.empty()) throw std::runtime_error("no scripted answer");
        // The answer leaves the queue before it runs, so a scripted failure is used up too and the
        // next request gets the answer after it.
        auto answer = answers.front();
        answers.pop_front();
        co_return answer();
    }

    void answer(speech::TranscriptionResult result)
    {
        answers.push_back([result] { return result; });
    }
    void fail(const char* message)
    {
        // Captures just the pointer, so the text must still exist when the answer runs, as a
        // string literal does. The exception comes out of transcribe(), not out of this call.
        answers.push_back([message]() -> speech::TranscriptionResult { throw std::runtime_error(message); });
    }

    std::deque<std::function<speech::TranscriptionResult()>> answers;
    std::vector<speech::TranscriptionRequest> requests;
    // Not owned: the latch must outlive the requests that wait on it. With null, requests are
    // answered without waiting.
    Latch* gate = nullptr;
};

// A result whose segments come from "word:probability" items (0.9 without one), each word a
// token with its leading space, as whisper.cpp writes them; one second per segment.
inline speech::TranscriptionResult scriptedResult(const QStringList& segments)
{
    speech::TranscriptionResult result;
    qint64 second = 0;
    for (const QString& dictation : segments) {
        speech::TranscriptSegment segment;
        // The first segment runs from 0 to 1 s, the second from 1 to 2 s, so segments touch
        // without overlapping.
        segment.start = std::chrono::seconds(second);
        segment.end = std::chrono::seconds(++second);
        for (const QString& item : dictation.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype colon = item.lastIndexOf(u':');
            // "fever:0.4" becomes " fever" with 0.4, while "note:a" stays one word with 0.9
            // because no digit follows its colon. An item that starts with its colon is also kept
            // whole.
            const bool scored = colon > 0 && item.mid(colon + 1).front().isDigit();
            const QString word = scored ? item.left(colon) : item;
            segment.tokens.append({u' ' + word, scored ? item.mid(colon + 1).toDouble() : 0.9});
            segment.text += u' ' + word;
        }
        result.segments.append(segment);
    }
    result.text = speech::joinSegmentTexts(result.segments);
    return result;
}

// A short write counts as a failure too. The failure is non-fatal, so the calling test goes on.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
}

// A file that cannot be opened reads as empty, just like an empty file.
inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A take as the recorder leaves it: 16 kHz mono 16-bit, in the audio cache folder.
inline QString writeSilentTake(const QString& path, int milliseconds)
{
    // 16 samples per millisecond at 2 bytes each: 1000 ms gives 32000 bytes. Widening first keeps
    // the product out of int range limits.
    const qint64 bytes = qint64(milliseconds) * 16 * 2;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << path.toStdString();
    file.write(audio::buildWavHeader(1, bytes, 16000));
    file.write(QByteArray(bytes, '\0'));
    return path;
}

// espeak-ng speech converted to a 16 kHz mono take by sox.
inline QString writeSpokenTake(const QTemporaryDir& scratch, const QString& path, const QString& text)
{
    // The name of the intermediate file follows the take's, so takes with different file names do
    // not share one.
    const QString spoken = makeSpeechWav(scratch, QStringLiteral("spoken-") + QFileInfo(path).fileName(), text);
    runTool(QStringLiteral("sox"),
            {spoken, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
             QStringLiteral("-b"), QStringLiteral("16"), path});
    return path;
}

// The store, notices and settings of one test, and the real parts of its controller.
struct ApplicationFixture {
    ApplicationFixture(QList<models::ModelDescriptor> catalogue = {})
        : parts(state, configRepository, notices, std::move(catalogue))
    {
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        // Starts with a loaded, empty list.
        state.setReports(state.reports().loaded({}));
    }
    ~ApplicationFixture() { preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey); }

    // A new report, listed in the store and stored in the database.
    core::ReportPtr listedReport(const QString& title = QStringLiteral("Consultation"))
    {
        auto report = core::Report::newReport(title);
        QList<core::ReportPtr> reports = state.reports().value().value_or(QList<core::ReportPtr>());
        reports.append(report);
        state.setReports(state.reports().loaded(reports));
        // The store is filled first, then the database; the returned pointer is the one the store
        // lists.
        await(parts.reports->create(report));
        return report;
    }
    QList<core::ReportPtr> stored() { return await(parts.repository->loadAll()); }
    core::ReportPtr storedReport(const QString& id)
    {
        // Reads the database again on every call, so it shows what was saved rather than what the
        // store holds. Gives null for an unknown id.
        for (const auto& report : stored()) {
            if (report->id == id) return report;
        }
        return nullptr;
    }
    // Marks a transcription model selected and loaded.
    void setModelReady(const models::ModelDescriptor& model)
    {
        application::StateAction action;
        state.setSelectedModel(model);
        state.setLoadModelStatus(models::LoadModelStatus::ready);
    }
    bool queueIsIdle() { return state.operationQueue().isEmpty() && !state.currentOperation(); }
    int noticesTitled(const QString& key) const
    {
        int count = 0;
        for (const auto& notice : notices.notices()) count += notice.titleKey == key;
        return count;
    }
    application::AppController& controller() { return *parts.controller; }

    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository configRepository{preferences};
    application::AppState state;
    core::AppNotices notices;
    // Declared last because it is built from the members above; it is therefore also destroyed
    // first.
    AppControllerParts parts;
};

} // namespace parlavox::testing
