#pragma once

#include "app/core/async.h"

#include <QThreadPool>

#include <QCoroTask>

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

    // Runs work on the database thread; see core::runOnWorker.
    template<typename F>
    auto run(F work) -> QCoro::Task<std::invoke_result_t<F&>>
    {
        return core::runOnWorker(&pool_, std::move(work));
    }

private:
    QThreadPool pool_;
};

} // namespace parlavox::storage
