#pragma once

#include <QApplication>

namespace parlavox::core {

// The application object: an exception that escapes the delivery of an event stops at the
// event loop's boundary and is reported as an uncaught error (a crash entry while file
// logging is on); the application goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace parlavox::core
