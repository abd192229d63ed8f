#pragma once

#include "app/core/app_error.h"
#include "app/core/app_logger.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <concepts>
#include <memory>
#include <optional>
#include <utility>

namespace parlavox::core {

namespace detail {

// The text form of a value held by an ObjectState: its own toString(), the pointee's for a
// pointer, the elements' for a list.
template<typename T>
QString valueText(const T& value)
{
    if constexpr (requires { value.toString(); }) {
        return value.toString();
    } else if constexpr (requires { value->toString(); }) {
        return value ? value->toString() : QStringLiteral("null");
    } else if constexpr (requires {
                             value.begin();
                             value.end();
                         }) {
        QStringList parts;
        for (const auto& element : value) parts << valueText(element);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else {
        return QVariant::fromValue(value).toString();
    }
}

} // namespace detail

// Something loaded asynchronously: its last value, its last error and whether a load runs.
// Immutable; every change makes a new state. Two states are equal only when they are the
// same state, so publishing a new one always notifies and re-publishing the same is silent.
template<typename T>
class ObjectState {
public:
    ObjectState() : d_(std::make_shared<const Data>()) {}
    ObjectState(std::optional<T> value, std::optional<AppError> error, bool loading)
        : d_(std::make_shared<const Data>(Data{std::move(error), loading, std::move(value)}))
    {}

    const std::optional<AppError>& error() const { return d_->error; }
    bool isLoading() const { return d_->loading; }
    const std::optional<T>& value() const { return d_->value; }
    bool hasValue() const { return d_->value.has_value(); }

    // The given value (none clears it), the given error or none, the given flag or the current one.
    ObjectState copyWith(std::optional<T> value, std::optional<AppError> error = std::nullopt,
                         std::optional<bool> loading = std::nullopt) const
    {
        return ObjectState(std::move(value), std::move(error), loading.value_or(d_->loading));
    }
    ObjectState loading() const { return ObjectState(d_->value, d_->error, true); }
    ObjectState loaded(T value) const { return ObjectState(std::move(value), std::nullopt, false); }
    ObjectState failed(AppError error) const { return ObjectState(d_->value, std::move(error), false); }

    QString toString() const
    {
        return QStringLiteral("ObjectState(loading: ")
            + (d_->loading ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", error: ")
            + (d_->error ? d_->error->toString() : QStringLiteral("null")) + QStringLiteral(", value: ")
            + (d_->value ? detail::valueText(*d_->value) : QStringLiteral("null")) + QStringLiteral(")");
    }

    bool operator==(const ObjectState& other) const { return d_ == other.d_; }

private:
    struct Data {
        std::optional<AppError> error;
        bool loading = false;
        std::optional<T> value;
    };
    std::shared_ptr<const Data> d_;
};

// Runs a load against a state: loading first, then loaded or failed. Never throws; a failure
// is logged and left on the state, which keeps its previous value.
template<typename T, typename Getter, typename Load, typename Setter>
    requires std::invocable<Load> && std::invocable<Getter> && std::invocable<Setter, ObjectState<T>> QCoro::Task<>
    trackObjectState(Getter get, Load load, Setter set)
    {
        set(get().loading());
        std::exception_ptr failure;
        try {
            auto loading = load(); // bound first: see the co_await temporaries trap of GCC
            T value = co_await loading;
            set(get().loaded(std::move(value)));
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        const AppError error = toAppError(failure);
        AppLogger::instance().error(QStringLiteral("Loading failed"), error.toString());
        set(get().failed(error));
    }

} // namespace parlavox::core
