/*
 * Writes messages to one Qt logging category, provided the switch set at construction allows it.
 */
#include "app_logger.h"

#include "package_info.h"

#include <QLoggingCategory>

namespace parlavox::core {

namespace {
Q_LOGGING_CATEGORY(appLog, "parlavox")

QString withError(const QString& message, const QString& error)
{
    return error.isEmpty() ? message : message + QStringLiteral(": ") + error;
}
} // namespace

AppLogger& AppLogger::instance()
{
    // Built on first use; C++ makes that initialisation thread-safe.
    static AppLogger logger;
    return logger;
}

AppLogger::AppLogger() : enabled_(!isProductionBundle()) {}

void AppLogger::info(const QString& message) const
{
    // Without noquote, QDebug would put the QString in quotes and escape its special characters.
    if (enabled_) qCInfo(appLog).noquote() << message;
}

void AppLogger::warning(const QString& message, const QString& error) const
{
    if (enabled_) qCWarning(appLog).noquote() << withError(message, error);
}

void AppLogger::error(const QString& message, const QString& error) const
{
    if (enabled_) qCCritical(appLog).noquote() << withError(message, error);
}

} // namespace parlavox::core
