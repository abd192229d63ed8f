#pragma once

#include "app/application/app_config.h"
#include "app/core/app_error.h"

#include <QCoroTask>

#include <functional>

namespace parlavox::application {

// Loads and saves the single settings record.
class AppConfigRepository {
public:
    using CorruptRecordHandler = std::function<void(const core::AppError&)>;

    virtual ~AppConfigRepository() = default;

    // The stored record (a first load stores and yields the defaults).
    virtual QCoro::Task<AppConfig> load() = 0;
    // Writes the whole record and yields it once written.
    virtual QCoro::Task<AppConfig> save(AppConfig config) = 0;

    // Told when an unreadable stored record was set aside and replaced by the defaults.
    virtual void setCorruptRecordHandler(CorruptRecordHandler handler) { (void)handler; }
    // Whether this run replaced an unreadable record (or settings file) by the defaults.
    virtual bool wasReset() const { return false; }
};

} // namespace parlavox::application
