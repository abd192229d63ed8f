#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QQuickItem;

namespace parlavox::screens {

class ShortcutActions;

// The main window's keyboard shortcuts: the root view owns the six chords, each leading to an
// intent; the page on screen answers an intent through its ShortcutActions. While shortcuts are
// off no chord is defined at all, and where no page answers, a chord does nothing. One per
// engine.
class AppShortcuts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppShortcutIntents)
    QML_UNCREATABLE("Owned by the root view")
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QVariantMap enabledIntents READ enabledIntents NOTIFY enabledIntentsChanged)
    Q_PROPERTY(QString newReportSequence READ newReportSequence CONSTANT)
    Q_PROPERTY(QString toggleDictationSequence READ toggleDictationSequence CONSTANT)
    Q_PROPERTY(QVariantList transcribeTakeSequences READ transcribeTakeSequences CONSTANT)
    Q_PROPERTY(QString formatReportSequence READ formatReportSequence CONSTANT)
    Q_PROPERTY(QString copyNoteSequence READ copyNoteSequence CONSTANT)
    Q_PROPERTY(QString openSettingsSequence READ openSettingsSequence CONSTANT)

public:
    static inline const QString newReport = QStringLiteral("NewReportIntent");
    static inline const QString toggleDictation = QStringLiteral("ToggleDictationIntent");
    static inline const QString transcribeTake = QStringLiteral("TranscribeTakeIntent");
    static inline const QString formatReport = QStringLiteral("FormatReportIntent");
    static inline const QString copyNote = QStringLiteral("CopyNoteIntent");
    static inline const QString openSettings = QStringLiteral("OpenSettingsIntent");

    static AppShortcuts* forEngine(QQmlEngine* engine);

    using QObject::QObject;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Intent name → whether the answering page acts on it now; empty when no page answers.
    QVariantMap enabledIntents() const;

    QString newReportSequence() const;
    QString toggleDictationSequence() const;
    // Return and the keypad's Enter.
    QVariantList transcribeTakeSequences() const;
    QString formatReportSequence() const;
    QString copyNoteSequence() const;
    QString openSettingsSequence() const;

    // A chord was pressed: the answering page acts when the intent is enabled.
    Q_INVOKABLE void trigger(const QString& intent);
    // Enter belongs to a text field that has the focus.
    Q_INVOKABLE bool isTextEntry(QQuickItem* item) const;

    // The page's answers join while it is on screen; the last one to join answers.
    void attach(ShortcutActions* actions);
    void detach(ShortcutActions* actions);
    ShortcutActions* answering() const;

signals:
    void enabledChanged();
    void enabledIntentsChanged();

private:
    bool enabled_ = true;
    QList<QPointer<ShortcutActions>> answers_;
};

// A page's answers to the shortcut intents: whether each is enabled now, and a signal per
// intent. It answers while `active` (the page is on screen).
class ShortcutActions : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool newReport MEMBER newReport_ NOTIFY enabledChanged)
    Q_PROPERTY(bool toggleDictation MEMBER toggleDictation_ NOTIFY enabledChanged)
    Q_PROPERTY(bool transcribeTake MEMBER transcribeTake_ NOTIFY enabledChanged)
    Q_PROPERTY(bool formatReport MEMBER formatReport_ NOTIFY enabledChanged)
    Q_PROPERTY(bool copyNote MEMBER copyNote_ NOTIFY enabledChanged)
    Q_PROPERTY(bool openSettings MEMBER openSettings_ NOTIFY enabledChanged)

public:
    explicit ShortcutActions(QObject* parent = nullptr);
    ~ShortcutActions() override;

    bool active() const { return active_; }
    void setActive(bool active);
    bool isEnabled(const QString& intent) const;
    // Emits the intent's signal.
    void perform(const QString& intent);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void activeChanged();
    void enabledChanged();
    void newReportTriggered();
    void toggleDictationTriggered();
    void transcribeTakeTriggered();
    void formatReportTriggered();
    void copyNoteTriggered();
    void openSettingsTriggered();

private:
    void follow();

    QPointer<AppShortcuts> shortcuts_;
    bool complete_ = false;
    bool active_ = true;
    bool newReport_ = false;
    bool toggleDictation_ = false;
    bool transcribeTake_ = false;
    bool formatReport_ = false;
    bool copyNote_ = false;
    bool openSettings_ = false;
};

} // namespace parlavox::screens
