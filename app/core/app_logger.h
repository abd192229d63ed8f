#pragma once

#include <QString>

namespace parlavox::core {

// The one process-wide diagnostic logger (category "parlavox"). Entries go to the console
// through Qt's message handler, and so to the log file while file logging is on; a production
// build drops them all before they are formatted. Never pass the database key or dictated
// text to it.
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
