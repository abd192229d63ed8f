#pragma once

#include "formatting_outcome.h"
#include "app/core/ordered_json.h"

#include "app/core/native_backend.h"
#include "app/core/shared_completion.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace parlavox::layout {

class InstructModelFiles;

using core::NativeBackend;

// One way to launch the server program.
struct LlamaServer {
    NativeBackend backend = NativeBackend::cpu;
    QString executablePath;
    QString workingDirectory;
    QString toString() const; // "LlamaServer(cpu, /path/llama-server)"
};

// Context size the server needs for a text of about estimatedTokens tokens.
int contextSizeFor(int estimatedTokens);

// The server's time limits (tests shorten them).
struct LlamaServerTiming {
    std::chrono::milliseconds healthDeadline{90'000};
    std::chrono::milliseconds healthPoll{250};
    std::chrono::milliseconds healthRequestTimeout{2'000};
    std::chrono::milliseconds requestTimeout{300'000};
    std::chrono::milliseconds stopGrace{5'000};
};

// Owns the local llama-server child process: starts it on 127.0.0.1 with an instruct model,
// waits until it is healthy, reuses it while the model and context fit, stops it when idle for
// the residency time, and sends it the layout requests. Main thread only.
class LlamaServerManager : public QObject {
    Q_OBJECT
public:
    using Timing = LlamaServerTiming;

    // serverDirectory holds the llama-server program; empty means the folder of the executable.
    explicit LlamaServerManager(InstructModelFiles& models, QString serverDirectory = {}, Timing timing = Timing(),
                                QObject* parent = nullptr);
    ~LlamaServerManager() override;

    // Completes when a server holding the model with at least contextSize runs.
    QCoro::Task<> ensureStarted(int contextSize, QString modelId);
    // After a layout job: starts the idle countdown or stops the server.
    QCoro::Task<> release();
    // Graceful stop (SIGTERM, then SIGKILL after the grace time); never blocks the event loop.
    QCoro::Task<> stop();
    // Immediate SIGKILL without waiting, for the application's close.
    void killNow();
    // The idle time after a job; none keeps the server until it is stopped otherwise.
    void setResidency(std::optional<std::chrono::milliseconds> residency);

    // Lays the text out with the running server's decisions; falls back to the cue phrases.
    QCoro::Task<FormattingOutcome> layOut(QString text, bool allowBullets);
    // One chat completion under the reply schema; gives the content text.
    QCoro::Task<QString> complete(core::OrderedJson schema, core::OrderedJson options, QString systemPrompt,
                                  QString userMessage);

    std::vector<LlamaServer> serverCandidates() const;
    static QStringList launchArguments(NativeBackend backend, const QString& modelFile, int port, int contextSize,
                                       int threads);
    static int threadCount();

    bool isRunning() const { return process_ != nullptr; }
    qint64 processId() const;
    int port() const { return port_; }
    int contextSize() const { return contextSize_; }
    std::optional<QString> loadedModel() const { return loadedModel_; }
    bool isIdle() const { return idle_; }
    bool isIdleTimerArmed() const { return idleTimer_.isActive(); }
    std::optional<std::chrono::milliseconds> residency() const { return residency_; }

private:
    bool fits(int contextSize, const QString& modelId) const;
    QCoro::Task<> start(int contextSize, QString modelId);
    QCoro::Task<> launch(LlamaServer candidate, int contextSize, QString modelId, QString modelFile);
    // Starts the server with one candidate; no reason when it did, or why it did not.
    QCoro::Task<std::optional<QString>> startOn(LlamaServer candidate, int contextSize, QString modelId,
                                                QString modelFile);
    QCoro::Task<> waitHealthy(int port, std::shared_ptr<std::optional<QString>> exited);
    static bool gpuBuildShipped(const QString& programFolder);
    void forget();

    InstructModelFiles& models_;
    QString serverDirectory_;
    Timing timing_;

    QProcess* process_ = nullptr;
    std::optional<QString> loadedModel_;
    int port_ = 0;
    int contextSize_ = 0;
    // A start under way, shared by every caller that arrives while it runs.
    std::shared_ptr<core::SharedCompletion> pendingStart_;
    std::optional<std::chrono::milliseconds> residency_{std::chrono::milliseconds::zero()};
    QTimer idleTimer_;
    bool idle_ = false;
};

} // namespace parlavox::layout
