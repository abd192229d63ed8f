#pragma once

#include "support/async.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace parlavox::testing {

// The target application (tests/runner/target_app) in its own process: what it holds and
// its window.
class TargetApp {
public:
    explicit TargetApp(const QString& title = QStringLiteral("Target"))
        : TargetApp(QCoreApplication::applicationDirPath() + "/parlavox_test_target", {"--title", title})
    {}
    // A text window of another toolkit (tests/runner/targets), which tells what it holds only
    // when asked (fetchText): a Tk text widget run by wish, a GTK text view run by Debian's
    // Python, both in a UTF-8 locale as on a desktop.
    enum class Toolkit { tk, gtk };
    static std::unique_ptr<TargetApp> of(Toolkit toolkit, const QString& title)
    {
        const QString targets = QStringLiteral(PARLAVOX_SOURCE_DIR "/tests/runner/targets/");
        return toolkit == Toolkit::tk
            ? std::make_unique<TargetApp>(QStringLiteral("wish"), QStringList{targets + "tk_target.tcl", title})
            : std::make_unique<TargetApp>(QStringLiteral("/usr/bin/python3"),
                                          QStringList{targets + "gtk_target.py", title});
    }
    TargetApp(const QString& program, const QStringList& arguments)
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process_.setProcessEnvironment(environment);
        process_.start(program, arguments);
    }
    ~TargetApp()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.write("quit\n");
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits until its window is on screen (tests that need it in front then wait for it active).
    bool waitReady()
    {
        return waitUntil([this] { return window_ != 0; }, 20000);
    }
    unsigned long window() const { return window_; }
    // For a target that does not name its window: found by the test.
    void setWindow(unsigned long window) { window_ = window; }
    qint64 pid() const { return process_.processId(); }
    const QString& text() const { return text_; }
    // Asks what it holds now.
    const QString& fetchText()
    {
        ask("get", "text");
        return text_;
    }
    bool waitForText(const QString& expected, int timeoutMs = 10000)
    {
        return waitUntil([&] { return text_ == expected; }, timeoutMs);
    }
    void send(const QByteArray& command) { process_.write(command + '\n'); }
    // Empties the text and waits until the target has done it (its commands and the keys it
    // is sent arrive on different channels: an unanswered "clear" could land after them).
    void clear()
    {
        ask("clear", "cleared");
        text_.clear();
    }
    // Sends a command and waits for the answer that starts with the prefix.
    QByteArray ask(const QByteArray& command, const QByteArray& prefix)
    {
        answer_.clear();
        expected_ = prefix;
        send(command);
        waitUntil([this] { return !answer_.isEmpty(); }, 10000);
        return answer_;
    }
    void kill()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    void readLines()
    {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("ready ")) {
                window_ = line.mid(6).toULong();
            } else if (line.startsWith("text ")) {
                text_ = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
            } else if (line == "text") {
                text_.clear();
            }
            if (!expected_.isEmpty() && line.startsWith(expected_)) answer_ = line;
        }
    }

    QProcess process_;
    unsigned long window_ = 0;
    QString text_;
    QByteArray expected_;
    QByteArray answer_;
};

} // namespace parlavox::testing
