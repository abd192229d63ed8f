// The dashboard with 2,000 reports of 10 takes each, against the same page over no report in
// the same run: time from building the page's view state to its first rendered frame, time
// to filter the rail by a typed search term (until the filtered frame is rendered), and time
// to select another report from the rail. The reports are in the application state, as the
// reports controller leaves them once loaded. Software scene graph, offscreen.
#include "app/application/app_state.h"
#include "app/core/app_notices.h"
#include "app/kit/px_theme.h"
#include "app/kit/translator.h"
#include "app/screens/dashboard/dashboard_scaffold.h"
#include "app/screens/dashboard/report_dialogs.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace parlavox;
using namespace std::chrono_literals;

namespace {

void nextFrame(QQuickWindow& window)
{
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
}

QList<core::ReportPtr> makeReports(int count, int takes)
{
    const char* words[] = {"Échographie", "Consultation", "IRM", "Scanner", "Bilan", "Cœur", "Genou", "Épaule"};
    QList<core::ReportPtr> reports;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const QDateTime at = now.addSecs(-3600LL * i);
        const QString title = QString::fromUtf8(words[i % 8]) + QLatin1Char(' ') + QString::fromUtf8(words[(i / 8) % 8])
            + QStringLiteral(" n°") + QString::number(i);
        auto report = std::make_shared<core::Report>(QStringLiteral("r%1").arg(i), title, QString(), QString(),
                                                     QString(), at, at, at);
        for (int t = 0; t < takes; ++t)
            report->transcriptions.append(std::make_shared<core::Transcription>(
                QStringLiteral("texte"), QStringLiteral("Texte."), std::chrono::microseconds(20s),
                QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt));
        reports << report;
    }
    return reports;
}

// The page over a store holding `count` reports.
struct Dashboard {
    explicit Dashboard(int count)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        translator = kit::Translator::forEngine(&engine);
        reports = makeReports(count, 10);
        state.setReports(state.reports().loaded(reports));
        if (!reports.isEmpty()) state.setSelectedReport(state.selectedReport().loaded(reports.first()));
        window.resize(1200, 800);
        window.show();
    }

    // Builds the view state and the page; returns when its first frame is rendered.
    void open()
    {
        scaffold = std::make_unique<screens::DashboardScaffold>(state, notices, *translator);
        dialogs = std::make_unique<screens::ReportDialogs>(state, *translator, screens::DashboardPageActions{});
        QQmlComponent component(&engine);
        component.setData("import Parlavox.Screens\nDashboardPage { width: 1200; height: 800 }",
                          QUrl(QStringLiteral("qrc:/bench.qml")));
        page.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("scaffold"), QVariant::fromValue(scaffold.get())},
                                                   {QStringLiteral("dialogs"), QVariant::fromValue(dialogs.get())}})));
        if (!page) qFatal("%s", qPrintable(component.errorString()));
        page->setParentItem(window.contentItem());
        nextFrame(window);
    }

    void close()
    {
        page.reset();
        dialogs.reset();
        scaffold.reset();
    }

    QQmlEngine engine;
    kit::Translator* translator = nullptr;
    application::AppState state;
    core::AppNotices notices;
    QList<core::ReportPtr> reports;
    QQuickWindow window;
    std::unique_ptr<screens::DashboardScaffold> scaffold;
    std::unique_ptr<screens::ReportDialogs> dialogs;
    std::unique_ptr<QQuickItem> page;
};

void BM_DashboardFirstFrame(benchmark::State& state)
{
    Dashboard dashboard(int(state.range(0)));
    for (auto _ : state) {
        dashboard.open();
        state.PauseTiming();
        dashboard.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DashboardFirstFrame)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

// Typing "écho" one key at a time, each keystroke until its frame; then clearing.
void BM_RailTypedSearch(benchmark::State& state)
{
    Dashboard dashboard(int(state.range(0)));
    dashboard.open();
    const QString term = QStringLiteral("écho");
    for (auto _ : state) {
        for (qsizetype n = 1; n <= term.size(); ++n) {
            dashboard.scaffold->rail()->setQuery(term.first(n));
            nextFrame(dashboard.window);
        }
        state.PauseTiming();
        dashboard.scaffold->rail()->setQuery(QString());
        nextFrame(dashboard.window);
        state.ResumeTiming();
    }
    state.counters["keystrokes"] = double(term.size());
}
BENCHMARK(BM_RailTypedSearch)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

// Selecting a report of 50 takes (from no selection) until the next frame; with the empty
// database that report is the only one.
void BM_RailSelectReport(benchmark::State& state)
{
    Dashboard dashboard(int(state.range(0)));
    auto big = makeReports(1, 50).first();
    big->id = QStringLiteral("big");
    big->createdAt = big->createdAt.addSecs(-30);
    QList<core::ReportPtr> all = dashboard.reports;
    all.prepend(big);
    dashboard.state.setReports(dashboard.state.reports().loaded(all));
    dashboard.open();
    for (auto _ : state) {
        dashboard.state.setSelectedReport(dashboard.state.selectedReport().loaded(big));
        dashboard.scaffold->rail()->rebuild();
        nextFrame(dashboard.window);
        state.PauseTiming();
        dashboard.state.setSelectedReport(dashboard.state.selectedReport().copyWith(std::nullopt));
        dashboard.scaffold->rail()->rebuild();
        nextFrame(dashboard.window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RailSelectReport)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    (void)parlavox::kit::PxTheme::fontFamily(QStringLiteral("Geist"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
