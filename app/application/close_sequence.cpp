/*
 * Runs the close as one coroutine: it starts the retention step, waits for it up to a limit, runs
 * the teardown steps, waits again without a limit if retention is still working, and destroys the
 * window last. The retention work and its waits share one RetentionRun, which outlives whichever
 * of them ends first. A step that throws is printed and the sequence goes on. The CloseSequence
 * must outlive the coroutine, which reads its members between waits.
 */
#include "app/application/close_sequence.h"

#include "app/core/console.h"

#include <QCoroSignal>
#include <QTimer>

#include <memory>
#include <optional>

namespace parlavox::application {

namespace {

// Needs a non-null pointer, since rethrowing a null one is undefined; the callers here check
// first.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The state of the data policy, shared with its detached run.
struct RetentionRun {
    bool done = false;
    std::exception_ptr failure;
    QTimer wake; // fires once when done
};

// Catches what the step throws, whether on the call or while awaited, so its failure is read from
// the shared run and not from this task.
QCoro::Task<> runDetached(CloseSequence::Step step, std::shared_ptr<RetentionRun> run)
{
    try {
        auto applying = step();
        co_await std::move(applying);
    } catch (...) {
        run->failure = std::current_exception();
    }
    // Set before the timer starts, so a waiter that comes later returns at once and does not wait
    // for a timeout that has already passed.
    run->done = true;
    run->wake.setSingleShot(true);
    run->wake.start(0);
}

// Waits until the run is done or `limit` passes (none: no limit).
QCoro::Task<> waitFor(std::shared_ptr<RetentionRun> run, std::optional<std::chrono::milliseconds> limit)
{
    if (run->done) co_return;
    if (limit) {
        auto woken = qCoro(&run->wake, &QTimer::timeout, *limit);
        co_await std::move(woken);
    } else {
        auto woken = qCoro(&run->wake, &QTimer::timeout);
        co_await std::move(woken);
    }
}

} // namespace

CloseSequence::CloseSequence(Step applyRetention, std::vector<Teardown> teardown, Step destroyWindow,
                             std::chrono::milliseconds retentionLimit)
    : applyRetention_(std::move(applyRetention)), teardown_(std::move(teardown)),
      destroyWindow_(std::move(destroyWindow)), retentionLimit_(retentionLimit)
{}

QCoro::Task<> CloseSequence::run()
{
    if (closing_) co_return;
    // Set before the first wait, so a second close that arrives during the sequence already finds
    // it.
    closing_ = true;

    auto retention = std::make_shared<RetentionRun>();
    QCoro::Task<> detached = runDetached(applyRetention_, retention);
    auto bounded = waitFor(retention, retentionLimit_);
    co_await std::move(bounded);
    bool reported = false;
    if (!retention->done) {
        core::printLine(
            QStringLiteral("Data retention on close failed: still running after %1 ms").arg(retentionLimit_.count()));
        reported = true;
    } else if (retention->failure) {
        core::printLine(QStringLiteral("Data retention on close failed: ") + describe(retention->failure));
        reported = true;
    }

    for (const Teardown& step : teardown_) {
        std::exception_ptr failure;
        try {
            auto running = step.run();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            core::printLine(QStringLiteral("Teardown on close failed: ") + step.name + QStringLiteral(": ")
                            + describe(failure));
        }
    }

    // The data policy's work is never cut by the end of the process.
    if (!retention->done) {
        auto finishing = waitFor(retention, std::nullopt);
        co_await std::move(finishing);
        if (retention->failure) {
            core::printLine(QStringLiteral("Data retention on close failed: ") + describe(retention->failure));
        } else if (reported) {
            core::printLine(QStringLiteral("Data retention on close finished late."));
        }
    }
    co_await std::move(detached);

    std::exception_ptr failure;
    try {
        auto destroying = destroyWindow_();
        co_await std::move(destroying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) core::printLine(QStringLiteral("Closing the main window failed: ") + describe(failure));
}

} // namespace parlavox::application
