#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

class QQuickWindow;

namespace parlavox::screens {

// Opens once the main window has shown its first frame, so that heavy start-up work (the
// model's preload) does not delay it. A window that shows no frame (hidden, on another
// desktop) opens it after `patience` from the first wait, so that the work never waits for ever.
class FirstFrameGate : public QObject {
    Q_OBJECT

public:
    explicit FirstFrameGate(std::chrono::milliseconds patience = std::chrono::seconds(10), QObject* parent = nullptr);

    // Opens on `window`'s next swapped frame.
    void watch(QQuickWindow& window);
    void open();
    bool isOpen() const { return open_; }
    // Completes once the gate is open.
    QCoro::Task<> opened();

signals:
    void openedNow();

private:
    QTimer patience_;
    bool open_ = false;
};

} // namespace parlavox::screens
