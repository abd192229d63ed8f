#pragma once

#include "app/desktop/dictation_insertion_result.h"

#include <QCoroTask>
#include <QObject>

namespace parlavox::desktop {

class DictationTargetClient;

// The accessibility row of the dictation settings: the Runner's state for delivery and the
// one action the row offers (ask for the permission once, else open the system's settings).
class AccessibilityActions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported NOTIFY statusChanged)
    Q_PROPERTY(bool trusted READ trusted NOTIFY statusChanged)
    Q_PROPERTY(bool canPrompt READ canPrompt NOTIFY statusChanged)

public:
    explicit AccessibilityActions(DictationTargetClient& client, QObject* parent = nullptr);

    const AccessibilityStatus& status() const { return status_; }
    bool supported() const { return status_.supported; }
    bool trusted() const { return status_.trusted; }
    bool canPrompt() const { return status_.canPrompt; }

    QCoro::Task<> refreshAccessibilityStatus();
    QCoro::Task<> handleAccessibilityAction();

signals:
    void statusChanged();

private:
    DictationTargetClient& client_;
    AccessibilityStatus status_;
};

} // namespace parlavox::desktop
