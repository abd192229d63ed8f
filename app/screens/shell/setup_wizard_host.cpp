/*
 * Keeps one host object per QML engine, stored as a named direct child of it, so that C++ code
 * calling forEngine() and QML going through create() reach the same instance.
 */
#include "setup_wizard_host.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace parlavox::screens {

SetupWizardHost::SetupWizardHost(QQmlEngine* engine) : QObject(engine) {}

SetupWizardHost* SetupWizardHost::forEngine(QQmlEngine* engine)
{
    const QString name = QStringLiteral("parlavox.setupWizardHost");
    if (auto* existing = engine->findChild<SetupWizardHost*>(name, Qt::FindDirectChildrenOnly)) return existing;
    auto* host = new SetupWizardHost(engine);
    host->setObjectName(name);
    return host;
}

SetupWizardHost* SetupWizardHost::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    SetupWizardHost* host = forEngine(qmlEngine);
    // The engine is the host's parent and deletes it; the QML side must not.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

void SetupWizardHost::setWizard(SetupWizardController* wizard)
{
    if (wizard_ == wizard) return;
    wizard_ = wizard;
    emit wizardChanged();
}

} // namespace parlavox::screens
