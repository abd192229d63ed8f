/*
 * Wraps Qt's event delivery in a catch-all, so an exception from a handler is reported and the
 * event counts as not handled.
 */
#include "guarded_application.h"

#include "file_logging.h"

namespace parlavox::core {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUncaughtException(std::current_exception());
        return false;
    }
}

} // namespace parlavox::core
