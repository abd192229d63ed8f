#pragma once

#include "app/core/reactive_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlavox::application {
class KeptTakes;
}
namespace parlavox::core {
class AppNotices;
}
namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// The two actions the dashboard's notice row offers while the notice it shows is about kept
// takes: add them to the selected report (a new one when none is), or discard them. Either
// closes the notice.
class KeptTakesOffer : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard's module")
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
    Q_PROPERTY(QString discardLabel READ discardLabel NOTIFY changed)

public:
    KeptTakesOffer(application::KeptTakes& takes, core::AppNotices& notices, kit::Translator& translator,
                   QObject* parent = nullptr);

    bool offered() const;
    QString addLabel() const;
    QString discardLabel() const;

    QCoro::Task<> addToReport();
    Q_INVOKABLE void add();
    Q_INVOKABLE void discard();

signals:
    void changed();

private:
    application::KeptTakes& takes_;
    core::AppNotices& notices_;
    kit::Translator& translator_;
};

} // namespace parlavox::screens
