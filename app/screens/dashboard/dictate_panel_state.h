#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace parlavox::screens {

class DashboardEditorController;

// "03:07", "75:00": minutes on at least two digits (never capped), seconds on two.
QString formatElapsed(std::chrono::milliseconds elapsed);

// The dictate panel's state: idle card or recording panel, the recorder's status, elapsed
// time and levels, the live preview when it is available, and the panel's texts.
class DictatePanelState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(parlavox::screens::DashboardEditorController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recorderChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY recorderChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)
    Q_PROPERTY(QList<double> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY textsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    Q_PROPERTY(QString recordHint READ recordHint NOTIFY textsChanged)
    Q_PROPERTY(QString transcribeHint READ transcribeHint NOTIFY textsChanged)
    Q_PROPERTY(bool canTranscribe READ canTranscribe NOTIFY textsChanged)
    Q_PROPERTY(bool showsLive READ showsLive NOTIFY textsChanged)
    Q_PROPERTY(bool liveBehind READ liveBehind NOTIFY liveChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveChanged)
    Q_PROPERTY(QVariantMap text READ texts NOTIFY textsChanged)

public:
    explicit DictatePanelState(QObject* parent = nullptr);

    DashboardEditorController* controller() const { return controller_; }
    void setController(DashboardEditorController* controller);

    bool recording() const;
    bool paused() const;
    QString elapsedText() const;
    QList<double> levels() const;
    QString statusLabel() const;
    QString subtitle() const;
    QString recordHint() const;
    QString transcribeHint() const;
    bool canTranscribe() const;
    bool showsLive() const;
    bool liveBehind() const;
    QString liveText() const;
    // The fixed texts of the panel by key, in the interface language.
    QVariantMap texts() const;

    // The one call of each control of the panel.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void transcribe();
    Q_INVOKABLE void discard();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void controllerChanged();
    void recorderChanged();
    void elapsedChanged();
    void levelsChanged();
    void textsChanged();
    void liveChanged();

private:
    QString language() const;
    QString tr(const QString& key, const QVariantMap& named = {}) const;

    QPointer<DashboardEditorController> controller_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace parlavox::screens
