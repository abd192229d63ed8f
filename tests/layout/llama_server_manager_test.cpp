/*
 * Tests how the manager finds, starts, reuses and stops a local llama-server process. Some tests
 * run the program next to the test binary with a tiny model; others write a Python script of the
 * same name into a temporary directory and hand that directory to the manager, which makes early
 * exits, ignored signals and missed deadlines repeatable. The manager's calls are coroutines:
 * awaitServer runs one to its end under a long limit, and failureOf turns an LlmServerError into
 * text to compare. Process ids are read before a stop, then polled through processAlive to show
 * that the old process is gone.
 */
#include "app/layout/instruct_model_files.h"
#include "app/layout/llama_server_manager.h"
#include "app/layout/llm_server_error.h"

#include "layout_fixtures.h"
#include "support/async.h"
#include "support/cpu_backend_features.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace parlavox::layout;
using namespace std::chrono_literals;
using parlavox::testing::await;
using parlavox::testing::awaitServer;
using parlavox::testing::FakeModelFiles;
using parlavox::testing::tinyModel;
using parlavox::testing::waitUntil;

namespace {

// Reads the process state from /proc, so it depends on Linux. A pid of zero or less, a missing
// stat file and an empty read all count as not alive.
bool processAlive(qint64 pid)
{
    if (pid <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // A zombie ("Z") has exited; it only waits for its parent to reap it.
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the end. In "42 (llama-server) S 1" the last ')' is at index 16 and the state
    // letter at 18.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

QString serverProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/llama-server");
}

// A stand-in server program: answers /health, records its arguments, and behaves as the
// "mode" file beside it says ("exit": exits with code 3; "ignore-term": ignores SIGTERM).
QString writeFakeServer(const QString& directory, const QString& mode)
{
    QFile script(directory + QStringLiteral("/llama-server"));
    script.open(QIODevice::WriteOnly);
    // The script saves its arguments before it acts on the mode, so a run that exits at once still
    // leaves args.txt to inspect. It listens on the number that follows --port.
    script.write(R"(#!/usr/bin/python3
import http.server, os, signal, sys
here = os.path.dirname(os.path.abspath(__file__))
mode = open(os.path.join(here, "mode")).read().strip()
args = sys.argv[1:]
with open(os.path.join(here, "args.txt"), "w") as f:
    f.write("\n".join(args))
if mode == "exit":
    sys.exit(3)
if mode == "ignore-term":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
class Health(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.end_headers()
        self.wfile.write(b'{"status":"ok"}')
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(args[args.index("--port") + 1])), Health).serve_forever()
)");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script reads this file at start-up, so it must exist before the manager starts the
    // program.
    QFile modeFile(directory + QStringLiteral("/mode"));
    modeFile.open(QIODevice::WriteOnly);
    modeFile.write(mode.toUtf8());
    return script.fileName();
}

// Runs the task to its end and returns the message of its LlmServerError. An empty result means
// success, so a comparison with an expected message then fails; an exception of another type
// passes through to the test.
QString failureOf(QCoro::Task<> task)
{
    try {
        awaitServer(std::move(task));
    } catch (const LlmServerError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(LlamaServerManagerTest, ContextSize)
{
    // The outer rows show the limits: 0 and 100 tokens both give 4096, and 20000 gives 16384
    // although that is less than the count itself. The sizes between are multiples of 2048, such
    // as 6144 for 3000 tokens.
    const std::pair<int, int> cases[] = {{0, 4096},    {100, 4096},   {3000, 6144},
                                         {5000, 8192}, {9000, 14336}, {20000, 16384}};
    for (const auto& [tokens, size] : cases) {
        SCOPED_TRACE(tokens);
        EXPECT_EQ(contextSizeFor(tokens), size);
    }
}

TEST(LlamaServerManagerTest, EveryArgumentIsKnownToTheShippedServer)
{
    QProcess help;
    help.start(serverProgram(), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    const QString text = QString::fromUtf8(help.readAllStandardOutput() + help.readAllStandardError());
    const QStringList arguments = LlamaServerManager::launchArguments(NativeBackend::cpu, "m.gguf", 8080, 4096, 4);
    // The exact count stops the test before the fixed positions 10 and 11 are read below from a
    // list whose length has changed.
    ASSERT_EQ(arguments.size(), 23);
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u"--")) continue;
        SCOPED_TRACE(argument.toStdString());
        // The character after the name must end it: without that, --model would also be found
        // inside a longer switch such as --model-url.
        EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(argument) + QStringLiteral("[ ,\n]"))));
    }
    // The values we pass to the switches are among the accepted ones.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("--flash-attn \\[on\\|off\\|auto\\]"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("--reasoning \\[on\\|off\\|auto\\]"))));
    // Position 10 holds the switch and position 11 its value: 0 for the CPU back-end, 99 for CUDA.
    EXPECT_EQ(arguments.mid(10, 2), (QStringList{"--n-gpu-layers", "0"}));
    EXPECT_EQ(LlamaServerManager::launchArguments(NativeBackend::cuda, "m", 1, 4096, 1)[11], QStringLiteral("99"));
}

TEST(LlamaServerManagerTest, TheShippedServerRunsTheCpuBackEndBuiltForThisProcessor)
{
    FakeModelFiles models;
    const auto candidates = LlamaServerManager(models).serverCandidates();
    ASSERT_FALSE(candidates.empty());
    const LlamaServer& cpu = candidates.back();
    EXPECT_FALSE(QDir(cpu.workingDirectory).entryList({QStringLiteral("libggml-cpu-*.so")}, QDir::Files).isEmpty());
    // It reports the features of its CPU back-end, then fails on the missing model.
    QTemporaryDir scratch;
    QProcess server;
    server.setWorkingDirectory(cpu.workingDirectory);
    // The scratch directory is new, so the model file cannot exist and the server ends by itself;
    // with a real model it would go on serving and the wait would time out.
    server.start(cpu.executablePath,
                 {QStringLiteral("--model"), scratch.filePath(QStringLiteral("none.gguf")), QStringLiteral("--port"),
                  QStringLiteral("1"), QStringLiteral("-lv"), QStringLiteral("4")});
    ASSERT_TRUE(server.waitForFinished(60000));
    const QString text = QString::fromUtf8(server.readAllStandardOutput() + server.readAllStandardError());
    const auto info = QRegularExpression(QStringLiteral("system_info: .*\\| CPU : ([^\n]*)")).match(text);
    ASSERT_TRUE(info.hasMatch()) << text.toStdString();
    // The comparison goes both ways: a feature expected to be absent fails the test when the
    // server reports it as 1.
    for (const auto& [feature, expected] : parlavox::testing::expectedCpuBackendFeatures()) {
        EXPECT_EQ(info.captured(1).contains(QStringLiteral(" %1 = 1 ").arg(feature)), expected)
            << feature.toStdString() << " in " << info.captured(1).toStdString();
    }
}

TEST(LlamaServerManagerTest, CandidatesAndMissingRuntime)
{
    FakeModelFiles models;
    models.files["tiny"] = tinyModel();
    LlamaServerManager shipped(models);
    const auto candidates = shipped.serverCandidates();
    ASSERT_EQ(candidates.size(), 1u); // CPU-only build: no GPU candidate
    EXPECT_EQ(candidates[0].toString(), QStringLiteral("LlamaServer(cpu, %1)").arg(serverProgram()));
    // The program next to the App links into the folder of its own libraries, where it runs.
    EXPECT_EQ(candidates[0].workingDirectory, QFileInfo(serverProgram()).canonicalPath());
    EXPECT_NE(candidates[0].workingDirectory, QCoreApplication::applicationDirPath());

    QTemporaryDir empty;
    // The second argument replaces the directory in which the program is looked for. The model is
    // known here, so the failure comes from the missing program.
    LlamaServerManager missing(models, empty.path());
    EXPECT_TRUE(failureOf(missing.ensureStarted(4096, "tiny"))
                    .startsWith(QStringLiteral("No llama-server runtime found next to the application.")));
    EXPECT_FALSE(missing.isRunning());

    EXPECT_EQ(failureOf(shipped.ensureStarted(4096, "other")), QStringLiteral("Model other is not available on disk."));
}

// The steps share one manager and build on each other: a residency stays in force until the next
// call to setResidency, and a start finds the state that the step before it left.
TEST(LlamaServerManagerTest, RealServerLifecycle)
{
    FakeModelFiles models;
    models.files["tiny"] = tinyModel(); // its path holds spaces
    LlamaServerManager manager(models);

    awaitServer(manager.ensureStarted(4096, "tiny"));
    ASSERT_TRUE(manager.isRunning());
    const qint64 first = manager.processId();
    EXPECT_EQ(manager.contextSize(), 4096);
    EXPECT_EQ(manager.loadedModel(), QStringLiteral("tiny"));

    // Same model and enough context: reused.
    awaitServer(manager.ensureStarted(4096, "tiny"));
    EXPECT_EQ(manager.processId(), first);

    // A real layout through the schema-constrained request.
    const FormattingOutcome outcome = awaitServer(manager.layOut(
        QStringLiteral("Patient vu ce jour. Il va bien. Au total, rien de grave. Je revois dans un mois."), true));
    EXPECT_EQ(outcome.kind, FormattingOutcomeKind::model) << outcome.reason.value_or(QString()).toStdString();

    // A larger context restarts the server.
    awaitServer(manager.ensureStarted(6144, "tiny"));
    EXPECT_NE(manager.processId(), first);
    EXPECT_EQ(manager.contextSize(), 6144);
    EXPECT_TRUE(waitUntil([&] { return !processAlive(first); }));

    // Residency "never": stopped right after the job.
    manager.setResidency(0ms);
    // The id is read before the release, since that call stops the server.
    const qint64 second = manager.processId();
    awaitServer(manager.release());
    EXPECT_FALSE(manager.isRunning());
    EXPECT_TRUE(waitUntil([&] { return !processAlive(second); }));

    // A short residency: idle, then stopped by the timer; a new job cancels the countdown.
    manager.setResidency(300ms);
    // The server was stopped above, so this starts a new one; the release that follows only arms
    // the timer.
    awaitServer(manager.ensureStarted(4096, "tiny"));
    awaitServer(manager.release());
    EXPECT_TRUE(manager.isIdle());
    EXPECT_TRUE(manager.isIdleTimerArmed());
    awaitServer(manager.ensureStarted(4096, "tiny"));
    EXPECT_FALSE(manager.isIdle());
    EXPECT_FALSE(manager.isIdleTimerArmed());
    awaitServer(manager.release());
    EXPECT_TRUE(waitUntil([&] { return !manager.isRunning(); }, 5000));

    // Residency "session": stays until stopped for another reason.
    manager.setResidency(std::nullopt);
    awaitServer(manager.ensureStarted(4096, "tiny"));
    awaitServer(manager.release());
    EXPECT_TRUE(manager.isRunning());
    EXPECT_FALSE(manager.isIdleTimerArmed());

    // An exit is noticed; the port stays; the next job starts afresh.
    const qint64 third = manager.processId();
    // Saved before the kill to compare afterwards: unlike the loaded model and the context size,
    // the port is kept after an exit.
    const int port = manager.port();
    ::kill(static_cast<pid_t>(third), SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !manager.isRunning(); }));
    EXPECT_FALSE(manager.loadedModel());
    EXPECT_EQ(manager.contextSize(), 0);
    EXPECT_EQ(manager.port(), port);

    awaitServer(manager.ensureStarted(4096, "tiny"));
    const qint64 fourth = manager.processId();
    // A plain call with no task to await: the manager must count as stopped as soon as it returns.
    manager.killNow();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_TRUE(waitUntil([&] { return !processAlive(fourth); }));
}

TEST(LlamaServerManagerTest, CallerArrivingDuringAStartWaitsForIt)
{
    FakeModelFiles models;
    models.files["tiny"] = tinyModel();
    LlamaServerManager manager(models);
    bool firstDone = false;
    bool secondDone = false;
    bool secondSawHealthy = false;
    // The closures outlive their coroutines.
    auto firstCaller = [&]() -> QCoro::Task<> {
        // A coroutine lambda reaches its captures through the closure object, so a temporary
        // closure would leave it with dangling references when it resumes.
        co_await manager.ensureStarted(4096, "tiny");
        firstDone = true;
    };
    auto secondCaller = [&]() -> QCoro::Task<> {
        co_await manager.ensureStarted(4096, "tiny");
        secondSawHealthy = firstDone; // the shared start has ended before this caller goes on
        secondDone = true;
    };
    auto first = firstCaller();
    // This call is made while the first start is still under way. If it returned without waiting,
    // firstDone would still be false when the second caller goes on.
    auto second = secondCaller();
    ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }, parlavox::testing::kServerTimeoutMs));
    EXPECT_TRUE(secondSawHealthy);
    // Both callers share one server: a request goes through at once.
    const FormattingOutcome outcome = awaitServer(
        manager.layOut(QStringLiteral("Un deux. Trois quatre. Cinq six."), false));
    EXPECT_EQ(outcome.kind, FormattingOutcomeKind::model);
    awaitServer(manager.stop());
}

TEST(LlamaServerManagerTest, ExitDuringStartUp)
{
    QTemporaryDir dir;
    writeFakeServer(dir.path(), QStringLiteral("exit"));
    FakeModelFiles models;
    // A shell would alter the quotes and run the command substitution. The model file need not
    // exist: the fake only looks up the path, and the script does not open it.
    models.files["m"] = dir.path() + QStringLiteral("/it's a \"model\" $(touch pwned).gguf");
    LlamaServerManager manager(models, dir.path());
    EXPECT_EQ(failureOf(manager.ensureStarted(4096, "m")),
              QStringLiteral(
                  "Unable to start the local LLM server.\ncpu: llama-server exited during start-up (exit code 3)."));
    EXPECT_FALSE(manager.isRunning());

    // The argument list reached the program as it was, without a shell.
    QFile args(dir.path() + QStringLiteral("/args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList received = QString::fromUtf8(args.readAll()).split(u'\n');
    // The port is chosen at run time, so it is taken from position 5 of the recorded list; the
    // other arguments must match exactly and in order.
    EXPECT_EQ(received,
              LlamaServerManager::launchArguments(NativeBackend::cpu, models.files["m"], received[5].toInt(), 4096,
                                                  LlamaServerManager::threadCount()));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/pwned")));
}

TEST(LlamaServerManagerTest, ServerIgnoringSigtermIsKilledWithoutBlocking)
{
    QTemporaryDir dir;
    writeFakeServer(dir.path(), QStringLiteral("ignore-term"));
    FakeModelFiles models;
    models.files["m"] = dir.path() + QStringLiteral("/m.gguf");
    LlamaServerTiming timing;
    timing.stopGrace = 400ms;
    LlamaServerManager manager(models, dir.path(), timing);
    awaitServer(manager.ensureStarted(4096, "m"));
    const qint64 pid = manager.processId();
    ASSERT_TRUE(processAlive(pid));

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    awaitServer(manager.stop());
    ticker.stop();
    // The 400 ms of grace hold about 20 ticks of 20 ms. Asking for 5 leaves room for a busy
    // machine, while a stop that blocked the thread would let none through.
    EXPECT_GE(ticks, 5); // the event loop kept running during the grace time
    EXPECT_FALSE(manager.isRunning());
    EXPECT_TRUE(waitUntil([&] { return !processAlive(pid); }));
}

TEST(LlamaServerManagerTest, HealthDeadline)
{
    QTemporaryDir dir;
    writeFakeServer(dir.path(), QStringLiteral("ignore-term"));
    // The health check goes to a port nobody answers on when the program never listens:
    // replace it by one that sleeps.
    QFile script(dir.path() + QStringLiteral("/llama-server"));
    // Opening for writing empties the file but keeps the permissions that writeFakeServer gave it,
    // so the new script can still be run.
    script.open(QIODevice::WriteOnly);
    script.write("#!/usr/bin/python3\nimport time\ntime.sleep(30)\n");
    script.close();
    FakeModelFiles models;
    models.files["m"] = dir.path() + QStringLiteral("/m.gguf");
    LlamaServerTiming timing;
    // The script sleeps for 30 s, far beyond this deadline, so the timeout comes before the
    // program exits by itself. The expected message quotes the same 1 s.
    timing.healthDeadline = 1s;
    timing.stopGrace = 200ms;
    LlamaServerManager manager(models, dir.path(), timing);
    EXPECT_EQ(
        failureOf(manager.ensureStarted(4096, "m")),
        QStringLiteral("Unable to start the local LLM server.\ncpu: llama-server did not become healthy within 1s."));
    EXPECT_FALSE(manager.isRunning());
}
