#pragma once

#include "support/async.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace parlavox::testing {

// The target application (tests/runner/target_app) in its own process: what it holds and
// its window.
class TargetApp {
public:
    explicit TargetApp(const QString& title = QStringLiteral("Target"))
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationDirPath() + "/parlavox_test_target", {"--title", title});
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
    qint64 pid() const { return process_.processId(); }
    const QString& text() const { return text_; }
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
            } else if (!expected_.isEmpty() && line.startsWith(expected_)) {
                answer_ = line;
            }
        }
    }

    QProcess process_;
    unsigned long window_ = 0;
    QString text_;
    QByteArray expected_;
    QByteArray answer_;
};

} // namespace parlavox::testing
