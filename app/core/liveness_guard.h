#pragma once

// Awaiting on behalf of an object that may go meanwhile (a page's controller, a cache): the
// coroutine resumes only while its owner lives. Once the owner is gone it ends where it
// waits, as if it returned there: nothing after the await runs, no handler of it either.
//
//     auto loading = repository.load(id);
//     const Report report = co_await core::whileAlive(this, loading);
//
// The owner is a QObject (gone once its QObject part is destroyed) or a `Lifetime` kept as the
// last member of a plain object. A coroutine that ends this way gives its awaiters a
// value-initialised result (none, an empty list, false) or simply returns for them; what the
// awaited operation gave or threw is dropped, and the coroutine's locals are destroyed when
// its frame goes (at once when nothing holds its task any more). It never reports done():
// await its task at once, as every caller here does. Only QCoro::Task coroutines await this way.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace parlavox::core {

// The lifetime of an owner that is not a QObject: kept as its last member, it ends first when
// the owner is destroyed; guarded awaits in flight then end instead of resuming.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    std::weak_ptr<const void> watch() const { return alive_; }

private:
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

namespace detail {

// Whether the owner of a guarded await is still there.
class OwnerWatch {
public:
    explicit OwnerWatch(const QObject* object) : object_(object), byObject_(true) {}
    explicit OwnerWatch(const Lifetime* lifetime) : token_(lifetime->watch()) {}
    bool isAlive() const { return byObject_ ? !object_.isNull() : !token_.expired(); }

private:
    QPointer<const QObject> object_;
    std::weak_ptr<const void> token_;
    bool byObject_ = false;
};

// Where the outcome of the awaited operation waits for the coroutine; freed with it (a lock
// handed over, a value) when the coroutine ends instead of resuming.
class GuardedResumption {
public:
    using End = void (*)(std::coroutine_handle<>);

    explicit GuardedResumption(OwnerWatch owner) : owner_(std::move(owner)) {}
    virtual ~GuardedResumption() = default;
    GuardedResumption(const GuardedResumption&) = delete;
    GuardedResumption& operator=(const GuardedResumption&) = delete;

    void wait(std::coroutine_handle<> waiting, End end)
    {
        waiting_ = waiting;
        end_ = end;
    }
    // The coroutine suspended: an outcome arriving from now on resumes or ends it.
    void suspended() { suspended_ = true; }
    bool arrivedEarly() const { return arrivedEarly_; }
    void fail(std::exception_ptr error) { error_ = std::move(error); }

    // The awaited operation is over. Before the coroutine suspended, the outcome only waits;
    // after, it resumes the coroutine while the owner lives, or frees itself and ends it.
    void arrive();

protected:
    void rethrowFailure() const
    {
        if (error_) std::rethrow_exception(error_);
    }

private:
    OwnerWatch owner_;
    std::coroutine_handle<> waiting_;
    End end_ = nullptr;
    bool suspended_ = false;
    bool arrivedEarly_ = false;
    std::exception_ptr error_;
};

template<typename R>
class GuardedOutcome final : public GuardedResumption {
public:
    using GuardedResumption::GuardedResumption;
    void keep(R value) { value_.emplace(std::move(value)); }
    R take()
    {
        rethrowFailure();
        return std::move(*value_);
    }

private:
    std::optional<R> value_;
};

template<>
class GuardedOutcome<void> final : public GuardedResumption {
public:
    using GuardedResumption::GuardedResumption;
    void take() { rethrowFailure(); }
};

// What co_await on an Awaited gives: a task's value, an awaiter's await_resume(), or that of
// the awaiter QCoro makes for it (futures, timers, replies).
template<typename Awaited>
auto awaitedResultType()
{
    if constexpr (QCoro::detail::isTask_v<Awaited>) {
        return std::type_identity<typename Awaited::value_type>{};
    } else if constexpr (requires(Awaited & awaited) { awaited.await_resume(); }) {
        return std::type_identity<decltype(std::declval<Awaited&>().await_resume())>{};
    } else {
        return std::type_identity<decltype(std::declval<QCoro::detail::awaiter_type_t<Awaited>&>().await_resume())>{};
    }
}

template<typename Awaited>
using AwaitedResult = std::remove_cvref_t<typename decltype(awaitedResultType<Awaited>())::type>;

// Awaits for the coroutine, in a frame of its own, and hands the outcome over. Bound first,
// then stored: GCC 12 destroys the temporaries of a co_await expression twice.
template<typename R, typename Awaited>
QCoro::Task<> relayOutcome(Awaited* awaited, GuardedOutcome<R>* outcome)
{
    try {
        if constexpr (std::is_void_v<R>) {
            co_await *awaited;
        } else {
            R value = co_await *awaited;
            outcome->keep(std::move(value));
        }
    } catch (...) {
        outcome->fail(std::current_exception());
    }
    outcome->arrive();
}

template<typename Promise>
struct TaskResultOf;

template<typename R>
struct TaskResultOf<QCoro::detail::TaskPromise<R>> {
    using type = R;
};

// Ends a suspended QCoro task where it waits, as a co_return there would: its awaiters resume
// with a value-initialised result, and its frame goes now or with its task.
template<typename Promise>
void endWithoutResuming(std::coroutine_handle<> handle)
{
    using R = typename TaskResultOf<Promise>::type;
    const auto coroutine = std::coroutine_handle<Promise>::from_address(handle.address());
    Promise& promise = coroutine.promise();
    if constexpr (std::is_void_v<R>) {
        promise.return_void();
    } else {
        static_assert(std::is_default_constructible_v<R>,
                      "a coroutine guarded by whileAlive returns a value-initialised result when its owner goes");
        promise.return_value(R{});
    }
    auto finishing = promise.final_suspend();
    finishing.await_suspend(coroutine);
}

} // namespace detail

// The awaiter of whileAlive. It holds plain pointers only, so it can be a temporary of the
// co_await expression that uses it.
template<typename Awaited>
class [[nodiscard]] GuardedAwait {
public:
    using Result = detail::AwaitedResult<Awaited>;

    GuardedAwait(const QObject* object, Awaited& awaited) : object_(object), awaited_(&awaited) {}
    GuardedAwait(const Lifetime& lifetime, Awaited& awaited) : lifetime_(&lifetime), awaited_(&awaited) {}

    bool await_ready() const noexcept { return false; }

    template<typename Promise>
    bool await_suspend(std::coroutine_handle<Promise> waiting)
    {
        outcome_ = new detail::GuardedOutcome<Result>(object_ ? detail::OwnerWatch(object_)
                                                              : detail::OwnerWatch(lifetime_));
        outcome_->wait(waiting, &detail::endWithoutResuming<Promise>);
        {
            // Runs until the awaited operation suspends; the task lets the relay end on its own.
            QCoro::Task<> relaying = detail::relayOutcome<Result>(awaited_, outcome_);
            if (outcome_->arrivedEarly()) return false;
        }
        outcome_->suspended();
        return true;
    }

    Result await_resume()
    {
        const std::unique_ptr<detail::GuardedOutcome<Result>> outcome(outcome_);
        return outcome->take();
    }

private:
    const QObject* object_ = nullptr;
    const Lifetime* lifetime_ = nullptr;
    Awaited* awaited_;
    detail::GuardedOutcome<Result>* outcome_ = nullptr;
};

// Awaits `awaited` (a task, future or other awaitable bound to a local first) and resumes the
// coroutine only while `owner` lives; otherwise ends it quietly where it waits.
template<typename Awaited>
GuardedAwait<Awaited> whileAlive(const QObject* owner, Awaited& awaited)
{
    static_assert(std::is_trivially_destructible_v<GuardedAwait<Awaited>>);
    return GuardedAwait<Awaited>(owner, awaited);
}

template<typename Awaited>
GuardedAwait<Awaited> whileAlive(const Lifetime& owner, Awaited& awaited)
{
    return GuardedAwait<Awaited>(owner, awaited);
}

// Bind the awaited task to a local first (GCC 12 trap, see async.h).
template<typename Owner, typename Awaited>
    requires(!std::is_lvalue_reference_v<Awaited>)
void whileAlive(const Owner& owner, Awaited&& awaited) = delete;

} // namespace parlavox::core
