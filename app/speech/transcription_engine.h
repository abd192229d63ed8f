#pragma once

#include "app/speech/model_file_check.h"
#include "app/speech/transcription_types.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace parlavox::speech {

// A native model (whisper.cpp context, sherpa-onnx recognizer) shared by the engine and the
// decodes that use it; freed with the library's own function when the last holder lets go.
class LoadedModel {
public:
    using Free = std::function<void(const NativeLibrary&, quintptr)>;

    LoadedModel(NativeLibrary library, quintptr handle, QString path, Free free);
    virtual ~LoadedModel();
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;

    const NativeLibrary& library() const { return library_; }
    quintptr handle() const { return handle_; }
    const QString& path() const { return path_; }

    // Native models alive in the process (loaded or still held by a decode).
    static int liveCount();

private:
    NativeLibrary library_;
    quintptr handle_;
    QString path_;
    Free free_;
};

// The interface of both speech engines. Fields change on the UI thread only; native work
// runs on short-lived workers that hold the model they use.
class TranscriptionEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~TranscriptionEngine() override;

    // Loads a model (a file for whisper.cpp, a folder for sherpa-onnx). Loads of one engine
    // run one at a time and the newest request wins: a load overtaken by a newer one fails
    // with a TranscriptionError and keeps nothing.
    virtual QCoro::Task<> load(QString path, ModelFileExpectation expectation = {}) = 0;
    virtual QCoro::Task<TranscriptionResult> transcribe(TranscriptionRequest request) = 0;

    // Drops the engine's model; it is freed now, or when the last decode using it returns.
    void unload();
    // unload, then waits (at most `limit`) until running decodes have let the model go.
    // Returns false when some decode still held it at the limit.
    QCoro::Task<bool> release(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Stops the decodes running now at their next check (between chunks, or inside
    // whisper.cpp's loop); each fails with a TranscriptionError. Later decodes run as usual.
    void stopRunningDecodes();

    bool isLoaded() const { return model_ != nullptr; }
    std::optional<QString> loadedPath() const;
    std::optional<NativeLibrary> library() const;
    quintptr handle() const { return model_ ? model_->handle() : 0; }

    // Decodes that currently hold a model of this engine.
    int runningDecodes() const { return *runningDecodes_; }

Q_SIGNALS:
    void loadSettled();

protected:
    // Waits for the running load; throws when a newer request arrived meanwhile.
    QCoro::Task<quint64> beginLoad();
    void endLoad();
    bool superseded(quint64 ticket) const { return ticket != loadRequests_; }
    [[noreturn]] static void throwSuperseded();

    void setModel(std::shared_ptr<LoadedModel> model);
    std::shared_ptr<LoadedModel> model() const { return model_; }
    // Counts a decode while it runs (shared with the workers).
    std::shared_ptr<std::atomic<int>> decodeCounter() const { return runningDecodes_; }
    // The request with the stop flag of the decodes started now.
    TranscriptionRequest withStop(TranscriptionRequest request) const;

private:
    std::shared_ptr<LoadedModel> model_;
    std::vector<std::weak_ptr<LoadedModel>> dropped_;
    std::shared_ptr<std::atomic<int>> runningDecodes_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    quint64 loadRequests_ = 0;
    bool loading_ = false;
};

// RAII count of a running decode.
class DecodeScope {
public:
    explicit DecodeScope(std::shared_ptr<std::atomic<int>> counter) : counter_(std::move(counter)) { ++*counter_; }
    ~DecodeScope() { --*counter_; }
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

private:
    std::shared_ptr<std::atomic<int>> counter_;
};

} // namespace parlavox::speech
