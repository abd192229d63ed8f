#pragma once

#include "app/core/app_logger.h"
#include "app/core/error.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace parlavox::core {

// Where a native library or program runs its work.
enum class NativeBackend { metal, cpu, cuda };

// "metal", "cpu", "cuda".
QString nativeBackendName(NativeBackend backend);

// How a search over backends ended: started on one, or the failures of each, in order, as
// "<backend>: <reason>".
struct BackendSearch {
    bool started = false;
    QStringList failures;
};

// Tries each candidate (anything with a `backend` member) in order until an attempt starts it.
// An attempt answers no reason when it started, or the reason it did not. An attempt that
// throws fails with the exception's text, logged as "<program> failed to start on <backend>:
// <text>", unless endsSearch says the exception ends the whole search: then it is thrown on.
template<typename Candidate>
QCoro::Task<BackendSearch> tryEachBackend(std::vector<Candidate> candidates,
                                          std::function<QCoro::Task<std::optional<QString>>(Candidate)> attempt,
                                          QString program, std::function<bool(const std::exception&)> endsSearch = {})
{
    BackendSearch search;
    for (const Candidate& candidate : candidates) {
        const QString backend = nativeBackendName(candidate.backend);
        std::optional<QString> reason;
        bool threw = false;
        try {
            QCoro::Task<std::optional<QString>> trying = attempt(candidate);
            reason = co_await trying;
        } catch (const std::exception& error) {
            if (endsSearch && endsSearch(error)) throw;
            reason = failureText(error);
            threw = true;
        } catch (...) {
            reason = failureText(std::current_exception());
            threw = true;
        }
        if (threw) {
            AppLogger::instance().warning(
                QStringLiteral("%1 failed to start on %2: %3").arg(program, backend, *reason));
        }
        if (!reason) {
            search.started = true;
            co_return search;
        }
        search.failures << backend + QStringLiteral(": ") + *reason;
    }
    co_return search;
}

} // namespace parlavox::core
