// Rendering cost of the design system, each against an empty frame of the same window in the
// same run: a 2,000-peak waveform whose progress moves every frame, an 80-bar level meter
// with new levels every frame, and an interface-size switch of the gallery's busiest page
// (time until the next frame is ready). Software scene graph, offscreen.
#include "app/kit/px_painters.h"
#include "app/kit/px_theme.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Asks for a frame and waits until it has been rendered.
void nextFrame(QQuickWindow& window)
{
    QEventLoop loop;
    // Connecting before update() means the swap cannot be missed. Because the loop is the
    // receiver, the connection ends with it, so repeated calls leave none behind on the window.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // Without this limit a window that never swaps would hang the run. On a timeout the function
    // returns just as after a frame, so the wait counts in the iteration's time.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
}

// Builds the scene from QML text and returns after its first frame, which keeps loading and
// first-time setup out of the callers' timed loops.
std::unique_ptr<QQuickView> showScene(const QByteArray& qml, QSize size)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The root item follows the window's size, so a child with "anchors.fill: parent" covers the
    // whole window.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    // The cast gives null both when creation fails and when the root is not a QQuickItem.
    if (!root) qFatal("%s", qPrintable(component.errorString()));
    view->setContent(QUrl(), &component, root);
    view->show();
    nextFrame(*view);
    return view;
}

// Values lie between 0 and 1, as the magnitude of a sine times a cosine. The phase shifts only the
// sine: the first value is 0 for phase 0 and about 0.027 for phase 1.
QVariantList peaks(int n, int phase)
{
    QVariantList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) list << std::abs(std::sin((i + phase) / 37.0) * std::cos(i / 11.0));
    return list;
}

// The PxThemeScope brace stays open here, so each text appended to this must end with one extra
// closing brace.
const QByteArray kScope = "import QtQuick\nimport Parlavox.Kit\nPxThemeScope { theme: \"light\"; interfaceScale: 1.0\n";

void BM_EmptyFrame(benchmark::State& state)
{
    auto view = showScene(kScope + "Rectangle { anchors.fill: parent; color: PxTheme.color[\"surface.window\"] } }",
                          {800, 120});
    for (auto _ : state) nextFrame(*view);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_WaveformFrame(benchmark::State& state)
{
    auto view = showScene(kScope
                              + "Rectangle { anchors.fill: parent; color: PxTheme.color[\"surface.window\"]\n"
                                "PxWaveform { objectName: \"wave\"; anchors.centerIn: parent; width: 780 } } }",
                          {800, 120});
    QObject* wave = view->rootObject()->findChild<QObject*>(QStringLiteral("wave"));
    // The peaks are set once, before timing, so the loop pays only for the progress change and its
    // frame.
    wave->setProperty("peaks", peaks(2000, 0));
    double progress = 0;
    for (auto _ : state) {
        // Wraps to 0 once 1 is reached, so each iteration assigns a value different from the
        // previous one.
        progress = progress >= 1 ? 0 : progress + 0.001;
        wave->setProperty("progress", progress);
        nextFrame(*view);
    }
}
BENCHMARK(BM_WaveformFrame)->Unit(benchmark::kMicrosecond);

void BM_LevelMeterFrame(benchmark::State& state)
{
    auto view = showScene(
        kScope
            + "Rectangle { anchors.fill: parent; color: PxTheme.color[\"surface.window\"]\n"
              "PxLevelMeter { objectName: \"meter\"; anchors.centerIn: parent; width: 398; height: 40 } } }",
        {800, 120});
    QObject* meter = view->rootObject()->findChild<QObject*>(QStringLiteral("meter"));
    int phase = 0;
    for (auto _ : state) {
        // Building the 80-value list is part of the timed work, unlike the peaks of the waveform
        // benchmark.
        meter->setProperty("levels", peaks(80, ++phase));
        nextFrame(*view);
    }
    // Must be the same width as the meter in the QML text above, or the counter describes another
    // meter.
    state.counters["bars"] = parlavox::kit::PxLevelMeterPainter::barCount(398);
}
BENCHMARK(BM_LevelMeterFrame)->Unit(benchmark::kMicrosecond);

// Calls the painter directly on an image, with no window or event loop, to separate drawing cost
// from the frame cost in BM_WaveformFrame.
void BM_WaveformPainterOnly(benchmark::State& state)
{
    parlavox::kit::PxWaveformPainter painter;
    for (const QVariant& v : peaks(2000, 0)) painter.peaks << v.toDouble();
    painter.idle = Qt::gray;
    painter.played = Qt::blue;
    painter.unplayed = Qt::lightGray;
    painter.progress = 0.4;
    QImage image(780, 26, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing each time keeps partly transparent pixels from building up over earlier
        // iterations.
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paint(p, QSizeF(780, 26));
    }
}
BENCHMARK(BM_WaveformPainterOnly)->Unit(benchmark::kMicrosecond);

// The busiest gallery page (every button in every state), switched between two interface
// sizes; and the same window asked for a frame without a change.
const QByteArray kButtonsPage =
    "import QtQuick\nimport Parlavox.Kit\nPxThemeScope { objectName: \"scope\"; theme: \"light\"\n"
    "Loader { source: \"qrc:/gallery/pages/ButtonsPage.qml\" } }";

void BM_ButtonsPageEmptyFrame(benchmark::State& state)
{
    auto view = showScene(kButtonsPage, {1100, 1000});
    for (auto _ : state) nextFrame(*view);
}
BENCHMARK(BM_ButtonsPageEmptyFrame)->Unit(benchmark::kMillisecond);

void BM_ButtonsPageInterfaceSizeSwitch(benchmark::State& state)
{
    auto view = showScene(kButtonsPage, {1100, 1000});
    QObject* scope = view->rootObject();
    bool large = false;
    for (auto _ : state) {
        // Toggling makes each iteration a real change: the first sets 1.15, the second 1.0, and so
        // on.
        large = !large;
        scope->setProperty("interfaceScale", large ? 1.15 : 1.0);
        nextFrame(*view);
    }
}
BENCHMARK(BM_ButtonsPageInterfaceSizeSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Both variables must be set before the application object exists, since Qt picks its platform
    // plugin in that constructor. Values given by the user win.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    (void)parlavox::kit::PxTheme::fontFamily(QStringLiteral("Geist")); // loads the kit
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
