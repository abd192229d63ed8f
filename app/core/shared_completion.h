#pragma once

#include <QCoroTask>
#include <QObject>

#include <exception>

namespace parlavox::core {

// The one-shot end of a piece of work that several coroutines await: each waiter resumes once
// it is finished, and its error, if any, is thrown in each of them. UI thread only.
class SharedCompletion : public QObject {
    Q_OBJECT
public:
    // Resolves once finished (at once when it already is); rethrows the error it finished with.
    QCoro::Task<> wait();
    void finish(std::exception_ptr error = nullptr);
    bool isDone() const { return done_; }

Q_SIGNALS:
    void finished();

private:
    bool done_ = false;
    std::exception_ptr error_;
};

} // namespace parlavox::core
