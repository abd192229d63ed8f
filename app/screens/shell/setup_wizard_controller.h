/*
 * Declares the object that the setup dialog binds to. The step list drives everything positional:
 * stepIndex_ selects a name, and the name yields the translation keys and decides whether input
 * devices are loaded. Settings are exposed as read-only properties, and QML changes them through
 * the invokable methods, so a control shows the new value once the change signal arrives. The
 * application objects are held by reference and must outlive the controller.
 */
#pragma once

#include "app/screens/settings/microphone_section.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Held by reference here, so declarations are enough and the full headers stay in the .cpp.
class QQmlEngine;

namespace parlavox::application {
class AppController;
class AppState;
} // namespace parlavox::application
namespace parlavox::audio {
class MicrophoneTestController;
}
namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::screens {

// The setup wizard's state: four steps (appearance, privacy, preferences, microphone), each
// choice saved the moment it is made, and the finish that records the setup as complete.
class SetupWizardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the update offer")
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY stepIndexChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString stepName READ stepName NOTIFY stepIndexChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY stepIndexChanged)
    Q_PROPERTY(QString descriptionKey READ descriptionKey NOTIFY stepIndexChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(QString theme READ theme NOTIFY configChanged)
    Q_PROPERTY(bool keepDataOnClose READ keepDataOnClose NOTIFY configChanged)
    Q_PROPERTY(bool useOverlayMode READ useOverlayMode NOTIFY configChanged)
    Q_PROPERTY(bool enableLiveTranscription READ enableLiveTranscription NOTIFY configChanged)
    Q_PROPERTY(bool enableKeyboardShortcuts READ enableKeyboardShortcuts NOTIFY configChanged)
    Q_PROPERTY(parlavox::screens::MicrophoneSection* microphoneSection READ microphoneSection CONSTANT)

public:
    // The order is the order of the pages. The names are also data: they form the translation
    // keys, and goToStep() compares against "microphone", so a rename must be made there too.
    static inline const QStringList steps = {QStringLiteral("appearance"), QStringLiteral("privacy"),
                                             QStringLiteral("preferences"), QStringLiteral("microphone")};

    SetupWizardController(application::AppState& state, application::AppController& controller,
                          audio::MicrophoneTestController& microphone, core::PreferencesStore& preferences,
                          QQmlEngine& engine, QObject* parent = nullptr);
    ~SetupWizardController() override;

    int stepIndex() const { return stepIndex_; }
    // at() needs a valid index; stepIndex_ starts at 0 and goToStep() refuses anything outside the
    // list.
    QString stepName() const { return steps.at(stepIndex_); }
    int stepCount() const { return int(steps.size()); }
    bool busy() const { return busy_; }
    QString languageCode() const;
    QString theme() const;
    bool keepDataOnClose() const;
    bool useOverlayMode() const;
    bool enableLiveTranscription() const;
    bool enableKeyboardShortcuts() const;
    // The settings' microphone section, over the same microphone test.
    MicrophoneSection* microphoneSection() const { return microphoneSection_; }

    // The title and description keys of the current step ("setupAppearanceTitle"...).
    QString titleKey() const;
    QString descriptionKey() const;

    // An index outside 0 to stepCount() - 1 is ignored without a signal.
    Q_INVOKABLE void goToStep(int index);
    // Finishes the setup when called on the last step; does nothing while busy.
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // Marks the setup complete, then asks the dialog to close (finished()).
    Q_INVOKABLE void finish();
    // The awaitable body of finish(). It does not test busy() itself, so a direct caller has to.
    QCoro::Task<> finishSetup();

    Q_INVOKABLE void selectLanguage(const QString& code);
    // Takes a theme by its enum name, the same form that theme() returns.
    Q_INVOKABLE void selectTheme(const QString& theme);
    Q_INVOKABLE void selectKeepDataOnClose(bool keep);
    Q_INVOKABLE void setUseOverlayMode(bool use);
    Q_INVOKABLE void setEnableLiveTranscription(bool enable);
    Q_INVOKABLE void setEnableKeyboardShortcuts(bool enable);

signals:
    // Also the change signal for the step's name and its two keys, which are derived from the
    // index.
    void stepIndexChanged();
    void busyChanged();
    void languageCodeChanged();
    // Shared by the theme and the four switches: any change of the configuration makes QML read
    // all five again.
    void configChanged();
    // Emitted after the wait for the hasCompletedSetup write.
    void finished();

private:
    application::AppState& state_;
    application::AppController& controller_;
    audio::MicrophoneTestController& microphone_;
    // A QObject child of this controller, created in the constructor, so no delete is needed.
    MicrophoneSection* microphoneSection_ = nullptr;
    core::PreferencesStore& preferences_;
    QQmlEngine& engine_;
    // Stays within 0 to 3 with the present four steps.
    int stepIndex_ = 0;
    bool busy_ = false;
};

} // namespace parlavox::screens
