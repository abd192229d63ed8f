// A stand-in for the application that dictated text is delivered into: one window with a
// text area. It reports on standard output what it holds, and obeys commands on standard
// input:
//   "ready <window id>"            once its window is first shown on screen (activating it
//                                  is for the test to ask the window manager)
//   "text <base64 of the UTF-8>"   after each change of the text
//   clear    -> empties the text, answers "cleared"
//   activate | quit
//   setclip  -> puts a text and an image on the clipboard, answers "clipset"
//   clip     -> answers "clip <format>=<base64>;..." for the formats of interest and the image size
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class TargetWindow : public QPlainTextEdit {
public:
    TargetWindow()
    {
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (!reportQueued_) {
                reportQueued_ = true;
                QTimer::singleShot(0, this, [this] {
                    reportQueued_ = false;
                    say("text " + toPlainText().toUtf8().toBase64());
                });
            }
        });
    }

private:
    bool reportQueued_ = false;
};

// Says "ready" the first time the server exposes the watched window.
class ExposureAnnouncer : public QObject {
public:
    explicit ExposureAnnouncer(QWidget& window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !announced_ && static_cast<QWindow*>(watched)->isExposed()) {
            announced_ = true;
            say("ready " + QByteArray::number(qulonglong(window_.winId())));
        }
        return false;
    }

private:
    QWidget& window_;
    bool announced_ = false;
};

QByteArray clipboardReport()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QByteArray report = "clip";
    if (!data) return report;
    for (const char* format : {"text/plain", "text/html", "text/rtf", "x-kde-passwordManagerHint"}) {
        if (data->hasFormat(QString::fromLatin1(format))) {
            report += QByteArray(" ") + format + "=" + data->data(QString::fromLatin1(format)).toBase64();
        }
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        report += " image=" + QByteArray::number(image.width()) + "x" + QByteArray::number(image.height());
    }
    return report;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ParlavoxTarget"));
    const QStringList arguments = QApplication::arguments();
    const int titleIndex = arguments.indexOf(QStringLiteral("--title"));

    TargetWindow window;
    window.setWindowTitle(titleIndex >= 0 && titleIndex + 1 < arguments.size() ? arguments.at(titleIndex + 1)
                                                                               : QStringLiteral("Target"));
    window.resize(600, 300);
    ExposureAnnouncer announcer(window);
    window.show();
    window.windowHandle()->installEventFilter(&announcer);
    window.activateWindow();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "clear") {
                window.clear();
                say("cleared");
            } else if (command == "activate") {
                window.activateWindow();
            } else if (command == "quit") {
                QApplication::quit();
            } else if (command == "setclip") {
                auto* data = new QMimeData;
                data->setText(QStringLiteral("presse-papiers de l'utilisateur"));
                QImage image(4, 3, QImage::Format_RGB32);
                image.fill(QColor(200, 30, 40));
                data->setImageData(image);
                QGuiApplication::clipboard()->setMimeData(data);
                say("clipset");
            } else if (command == "clip") {
                say(clipboardReport());
            }
        }
    });
    return app.exec();
}
