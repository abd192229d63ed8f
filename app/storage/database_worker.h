#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace parlavox::storage {

// The database's own background worker: one thread that runs statements in the order they
// were submitted. Work is awaited from the UI thread; exceptions come back to the awaiter.
class DatabaseWorker {
public:
    DatabaseWorker()
    {
        pool_.setMaxThreadCount(1);
        pool_.setExpiryTimeout(-1);
    }
    ~DatabaseWorker() { pool_.waitForDone(); }

    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    // Not a coroutine itself: the callable never lives in a coroutine frame.
    template<typename F>
    auto run(F work) -> QCoro::Task<std::invoke_result_t<F&>>
    {
        using R = std::invoke_result_t<F&>;
        QFuture<std::shared_ptr<Outcome<R>>> future =
            QtConcurrent::run(&pool_, [work = std::move(work)]() mutable {
                auto outcome = std::make_shared<Outcome<R>>();
                try {
                    if constexpr (std::is_void_v<R>) {
                        work();
                    } else {
                        outcome->value.emplace(work());
                    }
                } catch (...) {
                    outcome->error = std::current_exception();
                }
                return outcome;
            });
        return awaitOutcome<R>(std::move(future));
    }

private:
    template<typename R>
    struct Outcome {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };

    template<typename R>
    static QCoro::Task<R> awaitOutcome(QFuture<std::shared_ptr<Outcome<R>>> future)
    {
        std::shared_ptr<Outcome<R>> outcome = co_await future;
        if (outcome->error) std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<R>) co_return std::move(*outcome->value);
    }

    QThreadPool pool_;
};

} // namespace parlavox::storage
