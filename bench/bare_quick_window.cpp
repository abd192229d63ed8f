// The start-up benchmark's reference: a bare Qt Quick window showing one rectangle at the size
// of the application's window. It prints "Bare window first frame" on its first frame, as the
// application prints its dashboard's.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window {
            width: 1000; height: 700; visible: true
            Rectangle { anchors.fill: parent; anchors.margins: 40; color: "steelblue" }
        }
    )");
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            std::fputs("Bare window first frame\n", stderr);
            std::fflush(stderr);
        },
        Qt::SingleShotConnection);
    return app.exec();
}
