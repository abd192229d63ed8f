#pragma once

#include "app/application/app_state.h"
#include "app/core/reactive_controller.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// The dashboard's banner while the report store is unavailable: that no dictation and no new
// report is taken, why, and a retry, offered unless the keychain is being asked already. Once
// it is open, the banner holds while its writes fail: that edits are not saved, why (a full
// disk named as such), and a retry of the writes; it goes once a write succeeds.
class ReportStoreBanner : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)

public:
    ReportStoreBanner(application::AppState& state, kit::Translator& translator, QObject* parent = nullptr);

    bool shown() const;
    QString message() const;
    QString retryLabel() const;
    bool canRetry() const;

signals:
    void changed();

private:
    application::AppState& state_;
    kit::Translator& translator_;
};

} // namespace parlavox::screens
