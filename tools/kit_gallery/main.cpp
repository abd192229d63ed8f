// Renders every page of the design-system gallery in the light and dark themes at the three
// interface sizes, one PNG per page, theme and size. Exits with 1 on any QML warning.
#include "app/kit/px_dialogs.h"
#include "app/kit/px_theme.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

namespace {

// Filled by recordWarnings for the whole run and read once at the end of main, where a non-empty
// list makes the exit code 1.
QStringList gWarnings;
QtMessageHandler gPrevious = nullptr;

// Debug and info messages are only forwarded; warning, critical and fatal ones are also stored.
// Forwarding to the earlier handler keeps the normal log output.
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) gWarnings << message;
    if (gPrevious) gPrevious(type, context, message);
}

// Spins a local event loop for the given time, so that bindings, timers, animations and rendering
// on this thread can proceed. A plain sleep would block them.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Size {
    const char* name;
    double scale;
};

} // namespace

int main(int argc, char** argv)
{
    // Both variables must be set before QGuiApplication is constructed, because it picks the
    // platform plugin. Values already in the environment win.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    // Installed before any QML loads, so warnings raised while loading count too.
    gPrevious = qInstallMessageHandler(recordWarnings);

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the PNG files."),
                                 QStringLiteral("folder"), QStringLiteral(PARLAVOX_GALLERY_DIR));
    parser.addOption(outOption);
    parser.process(app);
    const QDir out(parser.value(outOption));
    QDir().mkpath(out.path());

    const QStringList pages{QStringLiteral("Buttons"),  QStringLiteral("Status"), QStringLiteral("Fields"),
                            QStringLiteral("Surfaces"), QStringLiteral("Audio"),  QStringLiteral("Dialog")};
    // The name goes into the file name and the scale to the root item. Six pages, two themes and
    // three sizes give 36 images.
    const Size sizes[] = {{"compact", 0.9}, {"standard", 1.0}, {"large", 1.15}};
    const char* const themes[] = {"light", "dark"};
    int written = 0;

    for (const QString& page : pages) {
        // Each page gets its own view and engine, while its six variants reuse one root item.
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        // Must come before setSource, which creates the root object. "Buttons" becomes
        // qrc:/gallery/pages/ButtonsPage.qml.
        view.setInitialProperties(
            {{QStringLiteral("page"), QUrl(QStringLiteral("qrc:/gallery/pages/%1Page.qml").arg(page))}});
        view.setSource(QUrl(QStringLiteral("qrc:/gallery/GalleryRoot.qml")));
        if (view.status() != QQuickView::Ready) {
            for (const auto& e : view.errors()) std::fprintf(stderr, "%s\n", qUtf8Printable(e.toString()));
            return 1;
        }
        QQuickItem* root = view.rootObject();
        view.show();
        for (const char* theme : themes) {
            for (const Size& size : sizes) {
                root->setProperty("theme", QString::fromLatin1(theme));
                root->setProperty("interfaceScale", size.scale);
                settle(30);
                // This page's dialog and popover have to be opened from its components before the
                // grab.
                if (page == QLatin1String("Dialog")) {
                    auto* pageItem = root->property("pageItem").value<QQuickItem*>();
                    auto* dialog = pageItem->property("dialog").value<QQmlComponent*>();
                    auto* popover = pageItem->property("popover").value<QQmlComponent*>();
                    parlavox::kit::PxDialogRoute* a = parlavox::kit::PxDialogs::openDialog(dialog, pageItem);
                    parlavox::kit::PxDialogRoute* b = parlavox::kit::PxDialogs::openPopover(
                        pageItem, QPointF(view.width() - 20, 80), popover);
                    // Waits ten times longer than the plain settle, since both overlays have just
                    // been opened.
                    settle(300);
                    view.grabWindow().save(out.filePath(QStringLiteral("%1-%2-%3.png").arg(page, theme, size.name)));
                    // Closes both before the next variant, so overlays don't pile up in later
                    // images.
                    if (a) a->dismiss();
                    if (b) b->dismiss();
                    settle(300);
                } else {
                    // Gives names such as Buttons-light-compact.png.
                    view.grabWindow().save(out.filePath(QStringLiteral("%1-%2-%3.png").arg(page, theme, size.name)));
                }
                ++written;
            }
        }
    }
    std::printf("Wrote %d pages to %s\n", written, qUtf8Printable(out.path()));
    // Checked after the last page, so a warning doesn't stop the remaining images, unlike a load
    // error.
    if (!gWarnings.isEmpty()) {
        std::fprintf(stderr, "%lld warnings while rendering the gallery:\n", qlonglong(gWarnings.size()));
        for (const QString& w : gWarnings) std::fprintf(stderr, "  %s\n", qUtf8Printable(w));
        return 1;
    }
    return 0;
}
