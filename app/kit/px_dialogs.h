#pragma once

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace parlavox::kit {

// One open dialog or popover. Its content gets it as the property `route` (when the
// content declares one) and closes it with a value; a click on the barrier dismisses it.
class PxDialogRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by PxDialogs")
public:
    using QObject::QObject;

    // Closes with a value (the first close wins).
    Q_INVOKABLE void close(const QVariant& value = {});
    // Closes without a value.
    Q_INVOKABLE void dismiss();

    bool isOpen() const { return !finished_; }
    std::optional<QVariant> result() const { return result_; }
    QObject* popup() const { return popup_; }

signals:
    void closeRequested();
    // Once, after the exit transition: whether a value was given, and the value.
    void finished(bool answered, const QVariant& value);

private slots:
    void finish();
    // Its opener is gone: the layer and the route go at once, without the exit transition.
    void abandon();

private:
    friend class PxDialogs;
    QPointer<QObject> popup_;
    std::optional<QVariant> result_;
    bool closing_ = false;
    bool finished_ = false;
};

// Opens every dialog and popover of a window inside the window: a modal layer over the
// "surface.scrim" barrier (colour taken when it opens, 120 ms fade), or a popover at a
// point over a transparent barrier, kept 8 from the window edges. Both follow the window
// when it is resized, and end with the view that opened them: dismissed when it is hidden
// (another page shown over it), removed at once when it is destroyed.
class PxDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static inline const QString kDefaultBarrierLabel = QStringLiteral("Fermer");

    // Builds the content from `builder` in the window of `context`; nullptr when it cannot.
    static PxDialogRoute* openDialog(QQmlComponent* builder, QQuickItem* context,
                                     const QString& barrierLabel = kDefaultBarrierLabel, bool dismissible = true);
    static PxDialogRoute* openPopover(QQuickItem* context, QPointF anchorInWindow, QQmlComponent* builder);

    // The value the dialog closes with; none when it is dismissed.
    static QCoro::Task<std::optional<QVariant>> showAppDialog(QQmlComponent* builder, QQuickItem* context,
                                                              QString barrierLabel = kDefaultBarrierLabel,
                                                              bool dismissible = true);
    static QCoro::Task<std::optional<QVariant>> showPopoverAt(QQuickItem* context, QPointF anchorInWindow,
                                                              QQmlComponent* builder);
    // The value an open route closes with; none when it is dismissed (or none is given).
    static QCoro::Task<std::optional<QVariant>> waitFor(QPointer<PxDialogRoute> route);

    // For QML: `done(answered, value)` runs when the route ends, only while `context` lives.
    Q_INVOKABLE void openDialogFor(QQmlComponent* builder, QQuickItem* context, const QString& barrierLabel,
                                   bool dismissible, const QJSValue& done);
    Q_INVOKABLE void openPopoverFor(QQuickItem* context, double x, double y, QQmlComponent* builder,
                                    const QJSValue& done);

private:
    static PxDialogRoute* open(QQmlComponent* builder, QQuickItem* context, const QVariantMap& settings);
    static void notify(PxDialogRoute* route, QQuickItem* context, QJSValue done);
};

} // namespace parlavox::kit
