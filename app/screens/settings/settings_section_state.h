#pragma once

#include "app/screens/settings/settings_services.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace parlavox::screens {

// What every section of the settings window shares: the services, the texts in the window's
// language, and one change signal that fires when a value a section shows may have changed
// (the store, the interface language). A control's handler calls one operation of its
// section; settings are saved without waiting. (Sections name this base in full: the QML type
// registration only finds a base class by its qualified name.)
class SettingsSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")

public:
    // The label of a choice: the translation of prefix + value.
    Q_INVOKABLE QString choiceLabel(const QString& prefix, const QString& value) const;

signals:
    void changed();

protected:
    // `followed`: the store's signals after which the section's values are read again.
    SettingsSectionState(SettingsServices services, std::initializer_list<void (application::AppState::*)()> followed,
                         QObject* parent);

    QString textOf(const QString& key, const QVariantMap& named = {}) const;
    // The interface language ("fr") and its own name ("Français"; a code outside the five
    // interface languages is its own name).
    QString languageCode() const;
    QString languageName() const;
    // The interface languages, each under its own name, in the order they are offered.
    static const QList<std::pair<QString, QString>>& languageNames();
    // Starts a setter without waiting; a failure is logged with `what`.
    static void save(QCoro::Task<> saving, QString what);

    SettingsServices services_;
};

} // namespace parlavox::screens
