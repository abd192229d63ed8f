/*
 * Checks that a coroutine waiting through whileAlive goes on only if its owner still exists when
 * the awaited operation ends. A Gate holds the operation open, so a test can destroy the owner
 * during the wait and then let the operation succeed or throw. Trace records from outside whether
 * the coroutine resumed, ran its handler or lost its frame, and Caller shows what the awaiting
 * side received. The main cases run for both kinds of owner, a QObject and an object holding a
 * Lifetime.
 */
#include "app/core/liveness_guard.h"

#include "app/core/async.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <QCoroSignal>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace parlavox::core;
using parlavox::testing::await;
using parlavox::testing::LogCapture;
using parlavox::testing::waitUntil;

namespace {

// Something awaited that ends when the test says so: with a value, or by throwing.
class Gate {
public:
    // Waits for the timer's signal, then looks at failure_. Because it is read only after the
    // wait, fail() can still choose the outcome while a coroutine is suspended here. The wait must
    // have begun before the timer fires, or the signal is missed.
    QCoro::Task<QString> pass()
    {
        auto opening = qCoro(&timer_, &QTimer::timeout);
        co_await std::move(opening);
        if (failure_) throw std::runtime_error(failure_->toStdString());
        co_return QStringLiteral("passed");
    }
    void open()
    {
        timer_.setSingleShot(true);
        // A timer of 0 ms fires from the event loop, so open() returns before the waiting
        // coroutine resumes.
        timer_.start(0);
    }
    void fail(const QString& message)
    {
        // Stored before the timer starts, since pass() reads it on resuming.
        failure_ = message;
        open();
    }

private:
    QTimer timer_;
    std::optional<QString> failure_;
};

// What happened inside a guarded coroutine.
struct Trace {
    bool resumed = false;
    bool handled = false;
    bool localDestroyed = false;
};

// A local of the guarded coroutine whose destructor shows that the frame was unwound or destroyed.
// The Trace it points to belongs to the test and must outlive the frame.
struct Local {
    Trace* trace;
    ~Local() { trace->localDestroyed = true; }
};

// An owner of either kind, destroyed on demand.
struct Owner {
    // Owners are destroyed through a pointer to this base, so the destructor has to be virtual.
    virtual ~Owner() = default;
    virtual QCoro::Task<std::optional<QString>> waitThrough(Gate& gate, Trace& trace) = 0;
};

// These two overloads hide that whileAlive takes a QObject by pointer and a Lifetime by reference,
// so guardedWait is written once for both.
template<typename Awaited>
GuardedAwait<Awaited> whileAliveOf(const QObject* owner, Awaited& awaited)
{
    return whileAlive(owner, awaited);
}

template<typename Awaited>
GuardedAwait<Awaited> whileAliveOf(const Lifetime* owner, Awaited& awaited)
{
    return whileAlive(*owner, awaited);
}

// A free function whose arguments are copied into the frame, so the frame holds no more of the
// owner than the pointer, which may dangle once the owner is gone.
template<typename OwnerPointer>
QCoro::Task<std::optional<QString>> guardedWait(OwnerPointer owner, Gate* gate, Trace* trace)
{
    const Local local{trace};
    try {
        // A named local, because whileAliveOf takes the operation by reference and it has to last
        // as long as the wait.
        auto passing = gate->pass();
        const QString passed = co_await whileAliveOf(owner, passing);
        trace->resumed = true;
        co_return passed;
    } catch (const std::exception& error) {
        trace->handled = true;
        co_return QString::fromUtf8(error.what());
    }
}

struct ObjectOwner : Owner, QObject {
    QCoro::Task<std::optional<QString>> waitThrough(Gate& gate, Trace& trace) override
    {
        return guardedWait(static_cast<const QObject*>(this), &gate, &trace);
    }
};

struct PlainOwner : Owner {
    QCoro::Task<std::optional<QString>> waitThrough(Gate& gate, Trace& trace) override
    {
        return guardedWait(&lifetime, &gate, &trace);
    }
    // Ends together with its PlainOwner, which is how the wait learns that the owner has gone.
    Lifetime lifetime;
};

using MakeOwner = std::function<std::unique_ptr<Owner>()>;

const std::vector<std::pair<const char*, MakeOwner>> ownerKinds = {
    {"QObject", [] { return std::make_unique<ObjectOwner>(); }},
    {"Lifetime", [] { return std::make_unique<PlainOwner>(); }},
};

// The caller of a guarded coroutine: it awaits the task at once and notes what it gave.
struct Caller {
    // The outer optional tells whether the task has ended, the inner one what it returned. A
    // coroutine cut off by its owner's end gives an outer value that holds an empty inner one.
    std::optional<std::optional<QString>> answer;
    QCoro::Task<> running;

    void start(Owner& owner, Gate& gate, Trace& trace) { running = run(owner.waitThrough(gate, trace)); }
    // Takes the task by value, so it lives in this coroutine's frame and goes when running is
    // replaced.
    QCoro::Task<> run(QCoro::Task<std::optional<QString>> task)
    {
        const std::optional<QString> given = co_await task;
        answer = given;
    }
};

} // namespace

TEST(WhileAlive, ResumesWithTheOutcomeWhileTheOwnerLives)
{
    for (const auto& [kind, make] : ownerKinds) {
        SCOPED_TRACE(kind);
        for (const bool failing : {false, true}) {
            const std::unique_ptr<Owner> owner = make();
            Gate gate;
            Trace trace;
            Caller caller;
            // The coroutine runs at once as far as the closed gate, so no answer can be there yet.
            caller.start(*owner, gate, trace);
            EXPECT_FALSE(caller.answer.has_value());
            failing ? gate.fail(QStringLiteral("disk full")) : gate.open();
            ASSERT_TRUE(waitUntil([&] { return caller.answer.has_value(); }));
            EXPECT_EQ(*caller.answer, failing ? QStringLiteral("disk full") : QStringLiteral("passed"));
            EXPECT_EQ(trace.resumed, !failing);
            EXPECT_EQ(trace.handled, failing) << "the awaited operation's exception reaches the coroutine";
        }
    }
}

TEST(WhileAlive, EndsTheCoroutineWhereItWaitsOnceTheOwnerIsGone)
{
    for (const auto& [kind, make] : ownerKinds) {
        SCOPED_TRACE(kind);
        for (const bool failing : {false, true}) {
            std::unique_ptr<Owner> owner = make();
            Gate gate;
            Trace trace;
            Caller caller;
            caller.start(*owner, gate, trace);
            // The owner goes while the coroutine is suspended and before the gate opens, so the
            // operation ends with nobody to resume for.
            owner.reset();
            failing ? gate.fail(QStringLiteral("disk full")) : gate.open();

            ASSERT_TRUE(waitUntil([&] { return caller.answer.has_value(); })) << "its caller goes on";
            EXPECT_EQ(*caller.answer, std::nullopt) << "as if it returned a value-initialised result";
            EXPECT_FALSE(trace.resumed);
            EXPECT_FALSE(trace.handled) << "not even its exception handler runs";
            // Dropping this task destroys the frame of run, and with it the guarded task it holds.
            caller.running = QCoro::Task<>();
            EXPECT_TRUE(trace.localDestroyed) << "its frame goes with its task";
        }
    }
}

TEST(WhileAlive, DropsWhatTheAwaitedOperationGaveWhenTheOwnerIsGone)
{
    auto owner = std::make_unique<QObject>();
    Gate gate;
    std::weak_ptr<int> given;
    // The lambda is a temporary that is gone after this statement, while its coroutine goes on.
    // State is therefore passed as parameters, which are copied into the frame; captures would
    // dangle.
    auto handing = [](Gate* gate, std::weak_ptr<int>* given) -> QCoro::Task<std::shared_ptr<int>> {
        auto passing = gate->pass();
        co_await passing;
        auto value = std::make_shared<int>(7);
        *given = value;
        co_return value;
    }(&gate, &given);
    bool resumed = false;
    auto waiting = [](const QObject* owner, QCoro::Task<std::shared_ptr<int>>* handing,
                      bool* resumed) -> QCoro::Task<> {
        const std::shared_ptr<int> value = co_await whileAlive(owner, *handing);
        *resumed = true;
    }(owner.get(), &handing, &resumed);
    owner.reset();
    gate.open();

    ASSERT_TRUE(waitUntil([&] { return handing.isReady(); }));
    // The task handing is still alive here, so the value must have been taken out of its stored
    // result and released, not merely destroyed along with the task.
    EXPECT_TRUE(given.expired()) << "a lock or buffer handed over is released";
    EXPECT_FALSE(resumed);
}

TEST(WhileAlive, AwaitsFuturesAndTasksAlreadyOver)
{
    QObject owner;
    QPromise<int> promise;
    QFuture<int> future = promise.future();
    // Has no wait inside, so the task is already over when it is first awaited.
    auto done = []() -> QCoro::Task<int> { co_return 40; }();
    auto reading = [](const QObject* owner, QFuture<int> future, QCoro::Task<int>* done) -> QCoro::Task<int> {
        const int first = co_await whileAlive(owner, *done);
        const int second = co_await whileAlive(owner, future);
        co_return first + second;
    }(&owner, future, &done);
    EXPECT_FALSE(reading.isReady()) << "the task already over resumed it at once; the future did not";
    promise.start();
    promise.addResult(2);
    promise.finish();
    EXPECT_EQ(await(std::move(reading)), 42);
}

TEST(WhileAlive, ADetachedCoroutineWhoseOwnerGoesEndsSilently)
{
    LogCapture log;
    auto owner = std::make_unique<QObject>();
    Gate gate;
    Trace trace;
    auto waiting = [](const QObject* owner, Gate* gate, Trace* trace) -> QCoro::Task<> {
        const Local local{trace};
        auto passing = gate->pass();
        co_await whileAlive(owner, passing);
        trace->resumed = true;
    };
    // No task object is kept, so the frame can be destroyed only by the way the wait itself ends.
    startDetached(waiting(owner.get(), &gate, &trace), QStringLiteral("Waiting for the gate"));
    owner.reset();
    gate.fail(QStringLiteral("socket closed"));

    ASSERT_TRUE(waitUntil([&] { return trace.localDestroyed; })) << "nothing holds its frame";
    EXPECT_FALSE(trace.resumed);
    // The gate did throw. A log line here would mean that the exception had reached the detached
    // task.
    EXPECT_FALSE(log.contains(QStringLiteral("Waiting for the gate failed")));
}
