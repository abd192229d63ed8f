/*
 * Swaps in a Qt message handler for the lifetime of an object and stores each message's text. Qt
 * takes a plain function, so the handler finds the object through one static pointer; captures
 * therefore must not overlap.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace parlavox::testing {

// Collects the messages logged while it lives (from any thread).
class LogCapture {
public:
    LogCapture()
    {
        previous_ = qInstallMessageHandler(&LogCapture::handle);
        current() = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    bool contains(const QString& text) const
    {
        // lines() returns a copy, so the mutex is not held during the search.
        for (const auto& line : lines()) {
            if (line.contains(text)) return true;
        }
        return false;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Nothing is passed on to the previous handler.
        if (LogCapture* self = current()) {
            QMutexLocker lock(&self->mutex_);
            self->lines_ << message;
        }
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
};

} // namespace parlavox::testing
