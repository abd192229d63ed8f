#pragma once

#include <QString>

namespace parlavox::core {

// The one process-wide diagnostic logger. Entries go to the console through Qt's message
// handler; a production build drops them all.
class AppLogger {
public:
    static AppLogger& instance();

    void info(const QString& message) const;
    void warning(const QString& message, const QString& error = {}) const;
    void error(const QString& message, const QString& error = {}) const;

    bool enabled() const { return enabled_; }

private:
    AppLogger();
    bool enabled_;
};

} // namespace parlavox::core
