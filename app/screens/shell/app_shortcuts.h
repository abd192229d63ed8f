#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlavox::screens {

// The main window's keyboard shortcuts: six chords, each leading to an intent. A page answers
// an intent by enabling it and handling intentTriggered; while shortcuts are off, no chord is
// defined at all.
class AppShortcuts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppShortcutIntents)
    QML_UNCREATABLE("Owned by the root view")
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QVariantMap enabledIntents READ enabledIntents NOTIFY enabledIntentsChanged)
    Q_PROPERTY(bool transcribeTakeEnabled READ transcribeTakeEnabled NOTIFY enabledIntentsChanged)

public:
    static inline const QString newReport = QStringLiteral("NewReportIntent");
    static inline const QString toggleDictation = QStringLiteral("ToggleDictationIntent");
    static inline const QString transcribeTake = QStringLiteral("TranscribeTakeIntent");
    static inline const QString formatReport = QStringLiteral("FormatReportIntent");
    static inline const QString copyNote = QStringLiteral("CopyNoteIntent");
    static inline const QString openSettings = QStringLiteral("OpenSettingsIntent");

    using QObject::QObject;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    QVariantMap enabledIntents() const { return enabledIntents_; }
    bool transcribeTakeEnabled() const { return enabledIntents_.value(transcribeTake).toBool(); }

    // Whether a page answers the intent now.
    Q_INVOKABLE void setIntentEnabled(const QString& intent, bool enabled);
    // A chord was pressed: the page that answers the intent acts.
    Q_INVOKABLE void trigger(const QString& intent);

signals:
    void enabledChanged();
    void enabledIntentsChanged();
    void intentTriggered(const QString& intent);

private:
    bool enabled_ = true;
    QVariantMap enabledIntents_;
};

} // namespace parlavox::screens
