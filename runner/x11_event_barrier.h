#pragma once

#include <QAbstractNativeEventFilter>
#include <QCoroTask>
#include <QObject>

#include <chrono>

struct _XDisplay;

namespace parlavox::runner {

// Tells when Qt has handled every X event the server queued for this process up to now: a
// marker message sent to ourselves on Qt's own connection arrives after them, and Qt handles
// the events of its connection in order. Qt's view of the clipboard (who owns it, which
// formats it offers) is only current past such a point. Main thread only.
class X11EventBarrier : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11EventBarrier(QObject* parent = nullptr);
    ~X11EventBarrier() override;

    // True once Qt has handled the events queued before the call; false when that takes
    // longer than `timeout`. True at once when Qt does not run on X11.
    QCoro::Task<bool> pass(std::chrono::milliseconds timeout);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void passed();

private:
    _XDisplay* display_ = nullptr; // Qt's own connection
    unsigned long window_ = 0;
    unsigned long marker_ = 0;
    quint32 sent_ = 0;
    quint32 reached_ = 0;
};

} // namespace parlavox::runner
