#pragma once

#include "setup_wizard_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace parlavox::screens {

// Hands the setup wizard's view its controller: the one opening the wizard sets it before the
// dialog is built. One per QML engine.
class SetupWizardHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(parlavox::screens::SetupWizardController* wizard READ wizard NOTIFY wizardChanged)
public:
    // No default constructor: QML takes the engine's one through create().
    explicit SetupWizardHost(QQmlEngine* engine);

    static SetupWizardHost* forEngine(QQmlEngine* engine);
    static SetupWizardHost* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    SetupWizardController* wizard() const { return wizard_; }
    void setWizard(SetupWizardController* wizard);

signals:
    void wizardChanged();

private:
    QPointer<SetupWizardController> wizard_;
};

} // namespace parlavox::screens
