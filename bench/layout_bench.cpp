// Local layout of a long report, start-up of the layout server with the tiny test model, and our
// chat request against a raw HTTP call to the same server.
#include "app/layout/instruct_model_files.h"
#include "app/layout/llama_chat.h"
#include "app/layout/llama_server_manager.h"
#include "app/layout/local_layout.h"
#include "app/layout/model_layout.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QCoroNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <type_traits>

using namespace parlavox::layout;

namespace {

// Applies to each await() call, not to a whole benchmark.
constexpr int kTimeoutMs = 240000;

// Runs a task on a sleeping event loop (the tests' helper polls and would cost CPU here).
template<typename T>
T await(QCoro::Task<T> task, int timeoutMs)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    // An optional cannot hold void, so bool takes its place there and stays empty. For other types
    // the optional also spares T a default constructor.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    // The coroutine uses the locals of await() by reference, so it must finish before await()
    // returns.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            // Keeps the exception out of Qt's event loop. It is rethrown to the caller once the
            // loop has ended.
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    // A QCoro task starts running at once and may already be done here. Its quit() then came
    // before exec() and had no effect, so entering the loop would wait for the whole timeout.
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // After a timeout the coroutine is still suspended and refers to this stack frame. Returning
    // or throwing would leave it with dangling references, so the process ends instead.
    if (!done) std::abort();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// Repeats the pool in order until at least the given number of words is reached, and stops only at
// the end of a sentence. Words are counted by splitting at spaces, so a lone colon counts too:
// report(10) takes the first sentence (9) and the second (10), giving 19.
QString report(int words)
{
    const QStringList pool = {
        QStringLiteral("Motif de consultation : douleur thoracique depuis trois jours."),
        QStringLiteral("Le patient décrit une gêne rétrosternale à l'effort, sans irradiation."),
        QStringLiteral("Antécédents : hypertension artérielle, dyslipidémie, tabagisme sevré."),
        QStringLiteral("À l'examen clinique, TA 135/85, pouls 72, SpO2 98 %."),
        QStringLiteral("L'auscultation cardiaque est normale, pas de souffle."),
        QStringLiteral("Traitement : aspirine 75 mg, atorvastatine 20 mg, et bisoprolol 2,5 mg le matin."),
        QStringLiteral("Au total, tableau compatible avec un angor stable."),
        QStringLiteral("Je propose une épreuve d'effort dans les prochaines semaines."),
        QStringLiteral("Vu par le Dr. Martin ce jour.\n"),
        QStringLiteral("Rendez-vous dans un mois avec les résultats.\n\n"),
    };
    QString text;
    int count = 0;
    for (int i = 0; count < words; ++i) {
        const QString& sentence = pool[i % pool.size()];
        text += sentence + u' ';
        count += static_cast<int>(sentence.split(u' ', Qt::SkipEmptyParts).size());
    }
    return text;
}

// Answers with the same path whatever model is asked for, and its coroutine completes without
// suspending.
class ModelFile : public InstructModelFiles {
public:
    QString path;
    std::optional<QString> locateModelFile(const QString&) const override { return path; }
    QCoro::Task<QString> ensureModelFile(const QString&) override { co_return path; }
};

ModelFile& tinyModel()
{
    static QTemporaryDir dir;
    static ModelFile file;
    // The statics make this run once per process, so all benchmarks share one model file. The
    // temporary directory is removed at exit.
    if (file.path.isEmpty()) {
        file.path = dir.path() + QStringLiteral("/tiny.gguf");
        // Blocks until the script ends. Callers reach this before their timed loops, so generating
        // the file is not measured.
        QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(PARLAVOX_SOURCE_DIR "/tools/make_tiny_llama_gguf.py"), file.path,
                           QStringLiteral("--gguf-py"), QStringLiteral(PARLAVOX_GGUF_PY_DIR)});
    }
    return file;
}

void BM_LocalLayout3000Words(benchmark::State& state)
{
    const QString text = report(3000);
    for (auto _ : state) benchmark::DoNotOptimize(layOutLocally(text, state.range(0) != 0));
    // Counts UTF-16 code units, not bytes or words.
    state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LocalLayout3000Words)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The check a model layout goes through (edit distance bounded by 1 % of the text).
void BM_VerifyLayout3000Words(benchmark::State& state)
{
    const QString text = report(3000);
    // The text to check comes from the local layout, prepared outside the loop, so this benchmark
    // needs no model or server.
    const QString laidOut = layOutLocally(text, false).text;
    for (auto _ : state) benchmark::DoNotOptimize(verifyLayoutKeepsText(text, laidOut, false));
}
BENCHMARK(BM_VerifyLayout3000Words)->Unit(benchmark::kMillisecond);

void BM_EnsureStartedToHealthy(benchmark::State& state)
{
    LlamaServerManager manager(tinyModel());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        await(manager.ensureStarted(4096, QStringLiteral("tiny")), kTimeoutMs);
        // Only the start is reported. Stopping comes after this line and stays out of the manual
        // time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Each iteration must begin with a stopped server, otherwise the next ensureStarted()
        // would not measure a start.
        await(manager.stop(), kTimeoutMs);
    }
}
BENCHMARK(BM_EnsureStartedToHealthy)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One fixed chat request for both request benchmarks, so they send the same content. The 3 given
// to the schema and to the user message goes with the three sentences below; change them together.
struct Request {
    parlavox::core::OrderedJson schema = layoutReplySchema(3, false);
    QString system = layoutSystemPrompt(false);
    QString user;
    Request()
    {
        auto segmented = segmentForLayout(QStringLiteral("Un deux. Trois quatre. Cinq six."));
        // std::get throws if segmentation returned the other alternative instead of a document.
        user = layoutUserMessage(std::get<LayoutDocument>(segmented), 0, 3);
    }
};

// Lets main() know whether there is a server to end. Calling runningServer() just to find out
// would start one.
bool serverStarted = false;

LlamaServerManager& runningServer()
{
    serverStarted = true;
    // Its argument is evaluated first, so the model file's statics are built before the manager
    // and destroyed after it.
    static LlamaServerManager manager(tinyModel());
    if (!manager.isRunning()) await(manager.ensureStarted(4096, QStringLiteral("tiny")), kTimeoutMs);
    return manager;
}

// Our path: body building, a fresh proxy-free client, reply parsing and content extraction.
void BM_RequestThroughManager(benchmark::State& state)
{
    LlamaServerManager& manager = runningServer();
    const Request request;
    for (auto _ : state)
        benchmark::DoNotOptimize(await(manager.complete(request.schema, {}, request.system, request.user), kTimeoutMs));
}
BENCHMARK(BM_RequestThroughManager)->Iterations(20)->Unit(benchmark::kMillisecond);

// The same bytes posted with Qt's client and the reply only read; range(0) = 1 reuses one client
// (keep-alive), 0 makes a new one per call as our path does.
void BM_RawHttpCall(benchmark::State& state)
{
    LlamaServerManager& manager = runningServer();
    const Request request;
    // Built once outside the loop, whereas complete() is given the parts and does its work in each
    // iteration.
    const QByteArray body = chatRequestBody(request.schema, {}, request.system, request.user).toJson();
    QNetworkRequest post(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(manager.port())));
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    auto shared = std::make_unique<QNetworkAccessManager>();
    // Keeps the loopback request away from any proxy configured on the system.
    shared->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    const bool reuse = state.range(0) != 0;
    for (auto _ : state) {
        // The lambda captures by reference and must outlive its coroutine. It does, because
        // await() returns only after the coroutine is done.
        auto call = [&]() -> QCoro::Task<QByteArray> {
            // Declared before the reply is made so that the client lives in the coroutine frame
            // until the answer has been read and the reply deleted.
            std::unique_ptr<QNetworkAccessManager> fresh;
            QNetworkAccessManager* http = shared.get();
            if (!reuse) {
                fresh = std::make_unique<QNetworkAccessManager>();
                fresh->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
                http = fresh.get();
            }
            QNetworkReply* reply = http->post(post, body);
            co_await qCoro(reply).waitForFinished();
            const QByteArray answer = reply->readAll();
            // The reply belongs to its client, so with the shared client the replies would
            // otherwise pile up over the iterations.
            delete reply;
            co_return answer;
        };
        benchmark::DoNotOptimize(await(call(), kTimeoutMs));
    }
}
BENCHMARK(BM_RawHttpCall)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The manager is static and would be destroyed only after the application object is gone, so
    // the server is ended here while that object still exists.
    if (serverStarted) runningServer().killNow();
    benchmark::Shutdown();
    return 0;
}
