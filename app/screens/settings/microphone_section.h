#pragma once

#include "app/screens/page_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace parlavox::audio {
class MicrophoneTestController;
}

namespace parlavox::screens {

// The microphone section (settings window and setup wizard): the device choice and the test
// recording, drawn from the microphone test's store. Texts are translated here.
class MicrophoneSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings module")
    Q_PROPERTY(bool hasNoDevice READ hasNoDevice NOTIFY changed)
    Q_PROPERTY(QString missingDeviceWarning READ missingDeviceWarning NOTIFY changed)
    Q_PROPERTY(QString deviceLabel READ deviceLabel NOTIFY changed)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool hasSample READ hasSample NOTIFY changed)
    Q_PROPERTY(QList<double> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)

public:
    // `engine` gives the texts their language (the section's own engine when not given).
    explicit MicrophoneSection(audio::MicrophoneTestController& controller, QQmlEngine* engine = nullptr,
                               QObject* parent = nullptr);
    // The device picker still open is dismissed.
    ~MicrophoneSection() override;

    bool hasNoDevice() const;
    QString missingDeviceWarning() const;
    QString deviceLabel() const;
    // {id, label, selected} per device, in the recorder's order.
    QVariantList devices() const;
    bool isRecording() const;
    bool isPlaying() const;
    bool hasSample() const;
    QList<double> levels() const;
    // The key of the status line (first match: error, recording, playing, idle, ok, silent).
    QString statusKey() const;
    QString statusText() const;
    bool statusIsError() const;

    Q_INVOKABLE void refresh();
    // The record button: stops a running test, else starts one (nothing while the sample plays).
    Q_INVOKABLE void toggleTest();
    Q_INVOKABLE void togglePlayback();
    // Opens the device picker; the chosen device becomes the one in use.
    Q_INVOKABLE void pickInputDevice(QQmlComponent* picker, QQuickItem* context);
    Q_INVOKABLE void selectDevice(const QString& id);
    // Stops a running test (the settings window closes).
    void stopTest();
    // Dismisses the device picker when it is open.
    void closeDialogs();

signals:
    void changed();
    void levelsChanged();

private:
    const QObject* translationContext() const;

    audio::MicrophoneTestController& controller_;
    QPointer<QQmlEngine> engine_;
    PageDialogs dialogs_;
};

} // namespace parlavox::screens
