/*
 * Keeps one current llama-server child process and sends chat completions to it. ensureStarted
 * reuses a server that fits or calls start, which tries the GPU and CPU candidates; each is
 * launched and polled until it is healthy. process_, loadedModel_ and contextSize_ describe the
 * current server: launch sets them before it is healthy, and forget clears them. Callers await
 * ensureStarted before complete or layOut and call release afterwards, which lets the idle timer
 * stop the server.
 */
#include "llama_server_manager.h"

#include "instruct_model_files.h"
#include "llama_chat.h"
#include "llm_server_error.h"
#include "model_layout.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/core/async.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <algorithm>
#include <cmath>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace parlavox::layout {

using core::AppLogger;
using namespace std::chrono_literals;

namespace {

const QString kProgramName = QStringLiteral("llama-server");
// Set by stop() on the process it is ending and read by the exit handlers in launch, to settle
// which of them deletes the object.
constexpr const char* kStoppingProperty = "parlavoxStopping";

int findFreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw LlmServerError(QStringLiteral("No free loop-back port: ") + probe.errorString());
    // Port 0 let the system choose. The probe has to close before the server can listen on the
    // same port.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Drains a process channel line by line into the server's debug category.
void forwardLines(QProcess* process, QProcess::ProcessChannel channel, std::shared_ptr<QByteArray> pending)
{
    // readAll reads the current channel only, so the channel is selected first.
    process->setReadChannel(channel);
    *pending += process->readAll();
    // An unfinished last line stays in pending until the rest arrives: "ab\ncd" logs "ab" and
    // keeps "cd". Decoding whole lines also keeps a multi-byte character from being split between
    // two reads.
    qsizetype newline;
    while ((newline = pending->indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending->left(newline)).trimmed();
        pending->remove(0, newline + 1);
        if (!line.isEmpty()) qCDebug(llamaServerLog).noquote() << "[llama]" << line;
    }
}

// Waits for the process to exit without blocking the event loop; false on time-out.
QCoro::Task<bool> waitForExit(QPointer<QProcess> process, std::chrono::milliseconds timeout)
{
    if (!process || process->state() == QProcess::NotRunning) co_return true;
    auto finishing = qCoro(process.data(), &QProcess::finished, timeout);
    const auto exited = co_await finishing;
    // A time-out gives no value, but a process that was deleted or ended in the meantime still
    // counts as exited.
    co_return exited.has_value() || !process || process->state() == QProcess::NotRunning;
}

// Runs one start attempt, counting it in `timeouts` when it fails by a time-out.
QCoro::Task<std::optional<QString>> startOnCountingTimeouts(QCoro::Task<std::optional<QString>> attempt,
                                                            std::shared_ptr<qsizetype> timeouts)
{
    try {
        co_return co_await attempt;
    } catch (const LlmTimeoutError&) {
        ++*timeouts;
        // Rethrown so that counting does not hide the failed attempt from the search.
        throw;
    }
}

} // namespace

QString LlamaServer::toString() const
{
    return QStringLiteral("LlamaServer(%1, %2)").arg(core::nativeBackendName(backend), executablePath);
}

// Adds 15 % and a fixed reserve to the estimate, rounds up to a multiple of 2048 and keeps the
// result within 4096 and 16384. For 3000 tokens: 3450 + 750 + 676 = 4876, which gives 6144. An
// estimate of 0 gives 4096, and 12000 gives 17476 before the cap of 16384. The 64-bit steps keep a
// huge estimate from overflowing before it is clamped.
int contextSizeFor(int estimatedTokens)
{
    const qint64 n = std::max(estimatedTokens, 0);
    const qint64 raw = static_cast<qint64>(std::ceil(1.15 * static_cast<double>(n))) + 3 * (n / 12) + 676;
    const qint64 size = (raw + 2047) / 2048 * 2048;
    return static_cast<int>(std::clamp<qint64>(size, 4096, 16384));
}

// Keeps a reference to models, which must outlive the manager. The timer is single-shot: each idle
// period is started anew by release().
LlamaServerManager::LlamaServerManager(InstructModelFiles& models, QString serverDirectory, Timing timing,
                                       QObject* parent)
    : QObject(parent), models_(models), serverDirectory_(std::move(serverDirectory)), timing_(timing)
{
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this,
            [this] { core::startDetached(stop(), QStringLiteral("Stopping the idle language-model server")); });
}

LlamaServerManager::~LlamaServerManager()
{
    // Covers the current server only. The loop after it finds processes that a suspended stop()
    // has already forgotten, since launch makes each process a child of this object. It blocks
    // because a destructor cannot await.
    killNow();
    // Reap what is left (SIGKILL ends a process at once) before the objects go.
    for (QProcess* process : findChildren<QProcess*>()) {
        if (process->state() == QProcess::NotRunning) continue;
        process->kill();
        process->waitForFinished(2000);
    }
}

qint64 LlamaServerManager::processId() const
{
    return process_ ? process_->processId() : 0;
}

// Drops the record without touching the process, so the caller must already hold the pointer if it
// still has to end it. port_ keeps its old value and means something only while process_ is set.
void LlamaServerManager::forget()
{
    process_ = nullptr;
    loadedModel_.reset();
    contextSize_ = 0;
}

// A larger context also serves: 8192 is enough for 6144 but not for 10240. It is true for a server
// still starting as well, so ensureStarted waits for a pending start before asking.
bool LlamaServerManager::fits(int contextSize, const QString& modelId) const
{
    return process_ && loadedModel_ == modelId && contextSize_ >= contextSize;
}

QCoro::Task<> LlamaServerManager::ensureStarted(int contextSize, QString modelId)
{
    // Stopped first, so that the idle time-out cannot end the server this caller is about to use.
    idleTimer_.stop();
    idle_ = false;
    // The process is recorded before it is healthy: a caller arriving during a start waits for
    // that start before it may reuse the server.
    while (pendingStart_) {
        // Holding a copy keeps the completion alive during the wait and allows the comparison
        // below.
        const auto pending = pendingStart_;
        QCoro::Task<> waiting = pending->wait(); // rethrows the error that start ended with
        co_await waiting;
        // Normally the finished start has cleared the member, or another waiter has begun a new
        // start, which is then awaited in turn. Finding the same object again ends the loop
        // instead of waiting on it forever.
        if (pendingStart_ == pending) break;
    }
    if (fits(contextSize, modelId)) co_return;

    const auto pending = std::make_shared<core::SharedCompletion>();
    // Nothing is awaited between the end of the loop and this line, so two callers on the event
    // loop cannot both begin a start.
    pendingStart_ = pending;
    std::exception_ptr error;
    try {
        auto starting = start(contextSize, modelId);
        co_await starting;
    } catch (...) {
        // Kept rather than thrown at once, because the waiters must be released on failure too.
        error = std::current_exception();
    }
    // Cleared before finish(), so that a waiter it resumes does not find this start still pending.
    if (pendingStart_ == pending) pendingStart_.reset();
    pending->finish(error);
    if (error) std::rethrow_exception(error);
}

QCoro::Task<> LlamaServerManager::start(int contextSize, QString modelId)
{
    // The old server has to end first: launch overwrites process_, and a server still recorded
    // there would be left running with nobody to stop it.
    auto stopping = stop();
    co_await stopping;
    const std::optional<QString> modelFile = models_.locateModelFile(modelId);
    // A missing file is an error here; start does not call ensureModelFile to prepare the model.
    if (!modelFile) throw LlmServerError(QStringLiteral("Model %1 is not available on disk.").arg(modelId));
    const auto candidates = serverCandidates();
    if (candidates.empty()) {
        throw LlmServerError(QStringLiteral(
            "No llama-server runtime found next to the application. Run scripts/deps.sh and rebuild, so that "
            "the build copies llama-server next to the executable."));
    }
    // Counts the candidates that failed by a time-out.
    auto timeouts = std::make_shared<qsizetype>(0);
    QCoro::Task<core::BackendSearch> searching = core::tryEachBackend<LlamaServer>(
        candidates,
        [this, contextSize, modelId, file = *modelFile, timeouts](LlamaServer candidate) {
            return startOnCountingTimeouts(startOn(candidate, contextSize, modelId, file), timeouts);
        },
        QStringLiteral("llama-server"));
    const core::BackendSearch search = co_await searching;
    if (search.started) co_return;
    const QString failure = QStringLiteral("Unable to start the local LLM server.\n") + search.failures.join(u'\n');
    // It is a time-out only if every candidate timed out. When the GPU attempt exits at once and
    // the CPU attempt times out, the count is 1 of 2 and the general error is thrown.
    if (*timeouts == search.failures.size()) throw LlmTimeoutError(failure);
    throw LlmServerError(failure);
}

QCoro::Task<std::optional<QString>> LlamaServerManager::startOn(LlamaServer candidate, int contextSize, QString modelId,
                                                                QString modelFile)
{
    // co_await is not allowed inside a catch handler, so the exception is stored and stop() is
    // awaited after the block. Success is reported as nullopt, failure by rethrowing.
    std::exception_ptr failure;
    try {
        QCoro::Task<> launching = launch(candidate, contextSize, modelId, modelFile);
        co_await launching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        AppLogger::instance().info(QStringLiteral("llama-server ready on %1:%2 with %3")
                                       .arg(core::nativeBackendName(candidate.backend))
                                       .arg(port_)
                                       .arg(modelId));
        co_return std::nullopt;
    }
    // A half-started server is stopped before the next candidate is tried.
    QCoro::Task<> stopping = stop();
    co_await stopping;
    std::rethrow_exception(failure);
}

bool LlamaServerManager::gpuBuildShipped(const QString& programFolder)
{
    // A GPU-capable build ships its ggml GPU back-end next to the program.
    const QDir dir(programFolder);
    return !dir.entryList({QStringLiteral("libggml-cuda*.so*"), QStringLiteral("libggml-vulkan*.so*")}, QDir::Files)
                .isEmpty();
}

std::vector<LlamaServer> LlamaServerManager::serverCandidates() const
{
    const QString directory = QDir::cleanPath(serverDirectory_.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                         : serverDirectory_);
    const QString program = directory + u'/' + kProgramName;
    const QFileInfo info(program);
    // An empty list makes start() fail with the hint on how to get the runtime.
    if (!info.isFile() || !info.isExecutable()) return {};
    // The program may be a link into a folder of its own, beside its libraries and its compute
    // back-ends: it runs from there, so that ggml finds its own back-ends and no others.
    const QString programFolder = info.canonicalPath();
    std::vector<LlamaServer> candidates;
    // Listed ahead of the CPU entry, which runs the same program without GPU layers as the
    // fallback. The cuda value covers a Vulkan build too; launchArguments only distinguishes cpu
    // from the rest.
    if (gpuBuildShipped(programFolder)) candidates.push_back({NativeBackend::cuda, program, programFolder});
    candidates.push_back({NativeBackend::cpu, program, programFolder});
    return candidates;
}

// Half the ideal thread count, kept within 1 and 16: 8 gives 4, 1 gives 0 and so 1, and 64 gives
// 32 and so 16.
int LlamaServerManager::threadCount()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 16);
}

// The loop-back host keeps the server unreachable from other machines, and one parallel slot
// leaves the whole context to a single request. The CPU candidate differs from the GPU one only in
// its layer count of 0.
QStringList LlamaServerManager::launchArguments(NativeBackend backend, const QString& modelFile, int port,
                                                int contextSize, int threads)
{
    return {QStringLiteral("--model"),
            modelFile,
            QStringLiteral("--host"),
            QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"),
            QString::number(port),
            QStringLiteral("--ctx-size"),
            QString::number(contextSize),
            QStringLiteral("--parallel"),
            QStringLiteral("1"),
            QStringLiteral("--n-gpu-layers"),
            backend == NativeBackend::cpu ? QStringLiteral("0") : QStringLiteral("99"),
            QStringLiteral("--flash-attn"),
            QStringLiteral("on"),
            QStringLiteral("--reasoning"),
            QStringLiteral("off"),
            QStringLiteral("--reasoning-budget"),
            QStringLiteral("0"),
            QStringLiteral("--cache-reuse"),
            QStringLiteral("256"),
            QStringLiteral("--threads"),
            QString::number(threads),
            QStringLiteral("--no-webui")};
}

QCoro::Task<> LlamaServerManager::launch(LlamaServer candidate, int contextSize, QString modelId, QString modelFile)
{
    const int port = findFreePort();
    auto* process = new QProcess(this);
    // Program and argument list only: no shell ever sees the model path.
    process->setProgram(candidate.executablePath);
    process->setArguments(launchArguments(candidate.backend, modelFile, port, contextSize, threadCount()));
    process->setWorkingDirectory(candidate.workingDirectory);
    // Read before the fork, because the child compares it with its own parent. The modifier runs
    // in the child before the program is loaded, where only simple system calls are allowed.
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        // The server dies with the App, even when the App crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the App died before prctl took effect, no signal would follow. The changed parent id
        // shows this, and the child exits.
        if (::getppid() != parent) ::_exit(127);
    });
    if (llamaServerLog().isDebugEnabled()) {
        // Each channel has its own buffer, so that unfinished lines of the two are never joined.
        auto out = std::make_shared<QByteArray>();
        auto err = std::make_shared<QByteArray>();
        connect(process, &QProcess::readyReadStandardOutput, process,
                [process, out] { forwardLines(process, QProcess::StandardOutput, out); });
        connect(process, &QProcess::readyReadStandardError, process,
                [process, err] { forwardLines(process, QProcess::StandardError, err); });
    } else {
        // With nobody reading, output goes to the null device instead of piling up in the process
        // object's buffers.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }

    // Shared by the exit handlers and waitHealthy, which reads it between polls. It has to be
    // shared because the handlers can still run after launch has ended.
    auto exited = std::make_shared<std::optional<QString>>();
    connect(process, &QProcess::finished, this, [this, process, exited](int code, QProcess::ExitStatus) {
        *exited = QStringLiteral("exit code %1").arg(code);
        // True only for an exit nobody asked for: stop() and killNow() forget the process first,
        // so they cause no warning.
        if (process_ == process) {
            AppLogger::instance().warning(QStringLiteral("llama-server exited with code %1").arg(code));
            forget();
        }
        // A stop that waits for this exit owns the object until its wait has ended.
        if (!process->property(kStoppingProperty).toBool()) process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, exited](QProcess::ProcessError error) {
        // A program that cannot be started emits no finished signal, so this handler cleans up in
        // its place. After a crash finished does follow, and the handler above does the work.
        if (error != QProcess::FailedToStart) return;
        *exited = QStringLiteral("could not run: ") + process->errorString();
        if (process_ == process) forget();
        if (!process->property(kStoppingProperty).toBool()) process->deleteLater();
    });

    // Recorded before start(), so that a failure signalled from within it finds the record and
    // clears it, and so that stop() can reach a server that is still loading.
    process_ = process;
    port_ = port;
    loadedModel_ = modelId;
    contextSize_ = contextSize;
    process->start();
    auto healthy = waitHealthy(port, exited);
    co_await healthy;
}

QCoro::Task<> LlamaServerManager::waitHealthy(int port, std::shared_ptr<std::optional<QString>> exited)
{
    auto http = std::make_unique<QNetworkAccessManager>();
    http->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // The steady clock is unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timing_.healthDeadline;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/health").arg(port));
    while (true) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw LlmTimeoutError(
                QStringLiteral("llama-server did not become healthy within %1s.")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(timing_.healthDeadline).count()));
        }
        // Checked in each round, so a server that died fails the start soon and not only at the
        // deadline.
        if (*exited) throw LlmServerError(QStringLiteral("llama-server exited during start-up (%1).").arg(**exited));
        QNetworkRequest request(url);
        // Limits a single poll, so that a server which accepts the connection but stays silent
        // cannot hold up the deadline check.
        request.setTransferTimeout(static_cast<int>(timing_.healthRequestTimeout.count()));
        QNetworkReply* reply = http->get(request);
        auto replyWatch = qCoro(reply);
        auto answering = replyWatch.waitForFinished();
        co_await answering;
        // Without an HTTP answer this is 0, so a refused connection just means not ready yet, like
        // any status other than 200.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        if (status == 200) co_return;
        auto pause = QCoro::sleepFor(timing_.healthPoll);
        co_await pause;
    }
}

// Marks the server idle and applies the residency: no value keeps it running without limit, less
// than 1 ms stops it at once, and anything else starts the idle timer.
QCoro::Task<> LlamaServerManager::release()
{
    idleTimer_.stop();
    idle_ = true;
    if (!process_ || !residency_) co_return;
    if (*residency_ < 1ms) {
        auto stopping = stop();
        co_await stopping;
        co_return;
    }
    idleTimer_.start(*residency_);
}

void LlamaServerManager::setResidency(std::optional<std::chrono::milliseconds> residency)
{
    // An equal value must not restart a countdown that is already running.
    if (residency == residency_) return;
    residency_ = residency;
    // A change applies at once to an idle server, whose countdown starts again in full. During use
    // it waits for the next release().
    if (idle_) {
        core::startDetached(release(), QStringLiteral("Releasing the idle language-model server"));
    }
}

QCoro::Task<> LlamaServerManager::stop()
{
    idleTimer_.stop();
    idle_ = false;
    // A guarded pointer, because the object may be deleted while this coroutine is suspended.
    QPointer<QProcess> process = process_;
    // Forgotten before the first wait, so that nobody reuses a server that is shutting down.
    forget();
    if (!process) co_return;
    // Must be set before terminate(), or the exit handler would delete the object this coroutine
    // is waiting on.
    process->setProperty(kStoppingProperty, true);
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        auto exiting = waitForExit(process, timing_.stopGrace);
        const bool finished = co_await exiting;
        // The pointer and state are read again, since both may have changed during the wait.
        if (!finished && process && process->state() != QProcess::NotRunning) {
            AppLogger::instance().warning(QStringLiteral("llama-server ignored SIGTERM for %1 ms; sending SIGKILL.")
                                              .arg(timing_.stopGrace.count()));
            process->kill();
            auto killed = waitForExit(process, timing_.stopGrace);
            co_await killed;
        }
    }
    if (process) process->deleteLater();
    AppLogger::instance().info(QStringLiteral("llama-server stopped."));
}

// The immediate counterpart of stop() for callers that cannot await. It does not wait for the
// exit; the finished handler deletes the object later, as the stopping property is not set.
void LlamaServerManager::killNow()
{
    idleTimer_.stop();
    idle_ = false;
    if (process_ && process_->state() != QProcess::NotRunning) process_->kill();
    forget();
}

QCoro::Task<QString> LlamaServerManager::complete(core::OrderedJson schema, core::OrderedJson options,
                                                  QString systemPrompt, QString userMessage)
{
    // process_ is also set while a server is still loading, so this test does not replace awaiting
    // ensureStarted.
    if (!process_) throw LlmServerError(QStringLiteral("The local LLM server is not running."));
    const QByteArray body = chatRequestBody(schema, options, systemPrompt, userMessage).toJson();
    auto posting = postChatCompletion(port_, body, timing_.requestTimeout);
    const QJsonObject reply = co_await posting;
    co_return completionContent(reply);
}

QCoro::Task<FormattingOutcome> LlamaServerManager::layOut(QString text, bool allowBullets)
{
    // Hides the member of the same name, hence this-> in its body. It captures this, so the
    // manager must outlive the layout.
    CompletionFunction complete = [this](core::OrderedJson schema, core::OrderedJson options, QString system,
                                         QString user) {
        return this->complete(std::move(schema), std::move(options), std::move(system), std::move(user));
    };
    // Passes on the context size the server was actually started with, which can be larger than
    // the one last asked for.
    auto layingOut = layOutWithCompletion(complete, contextSize_, text, allowBullets);
    co_return co_await layingOut;
}

} // namespace parlavox::layout
