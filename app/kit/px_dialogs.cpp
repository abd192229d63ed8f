/*
 * Opens dialogs and popovers as QML popups inside the window of the view that asks, and hands back
 * the answer when they end. Every opening call ends in one function that builds the popup and its
 * content and ties them to a route object. Closing takes two steps: the route asks the popup to
 * close, and the popup's closed signal then ends the route, which emits its result and deletes
 * both. Callers receive that result by awaiting the signal or through a JavaScript callback.
 */
#include "px_dialogs.h"

#include "kit_log.h"
#include "px_theme.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace parlavox::kit {

void PxDialogRoute::close(const QVariant& value)
{
    if (closing_ || finished_) return;
    closing_ = true;
    // Even an empty QVariant fills the optional, so close() without an argument still counts as
    // answered, unlike dismiss().
    result_ = value;
    emit closeRequested();
}

void PxDialogRoute::dismiss()
{
    if (closing_ || finished_) return;
    closing_ = true;
    emit closeRequested();
}

// Also reached when the barrier closed the popup without a call to close() or dismiss(); the
// result is then empty and finished reports false. Deletion is deferred because this runs inside
// the popup's own signal.
void PxDialogRoute::finish()
{
    if (finished_) return;
    finished_ = true;
    emit finished(result_.has_value(), result_.value_or(QVariant()));
    if (popup_) popup_->deleteLater();
    deleteLater();
}

void PxDialogRoute::abandon()
{
    if (finished_) return;
    // Makes close() and dismiss() do nothing if they are called while the popup is being
    // destroyed.
    closing_ = true;
    // This clears the QPointer, so finish() skips the popup and only reports the result, including
    // a value given before the opener went away.
    delete popup_.data();
    finish();
    // Destroying the object also drops the deferred deletion that finish() has just posted.
    delete this; // nothing is left to fade out
}

PxDialogRoute* PxDialogs::open(QQmlComponent* builder, QQuickItem* context, const QVariantMap& settings)
{
    if (!builder || !context || !context->window()) {
        qCWarning(kitLog, "A dialog needs a builder and a view shown in a window");
        return nullptr;
    }
    QQmlEngine* engine = qmlEngine(context);
    // An item created from C++ may have no QML engine, so the builder's engine serves as fallback.
    if (!engine) engine = qmlEngine(builder);
    if (!engine) return nullptr;
    QQuickItem* host = context->window()->contentItem();

    QQmlComponent popupComponent(engine, QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Kit/PxRoutePopup.qml")));
    // As a child of the window's content item, the route cannot outlive the window's content. It
    // exists before the popup, so each failure below has to delete it.
    auto* route = new PxDialogRoute(host);
    QVariantMap initial = settings;
    initial.insert(QStringLiteral("parent"), QVariant::fromValue<QObject*>(host));
    QObject* popup = popupComponent.createWithInitialProperties(initial, engine->rootContext());
    if (!popup) {
        qCWarning(kitLog, "Could not open a dialog: %s", qUtf8Printable(popupComponent.errorString()));
        delete route;
        return nullptr;
    }
    // From here on, deleting the route deletes the popup as well, which the failure path below
    // relies on.
    popup->setParent(route);
    // Keeps the JavaScript garbage collector from deleting an object whose lifetime the route
    // controls.
    QJSEngine::setObjectOwnership(popup, QJSEngine::CppOwnership);

    // The content, with the route as its `route` property when it declares one.
    QQmlContext* creation = builder->creationContext() ? builder->creationContext() : engine->rootContext();
    // Creation is split in two so that `route` is set before the content's Component.onCompleted
    // handlers run.
    QObject* content = builder->beginCreate(creation);
    if (!content) {
        qCWarning(kitLog, "Could not build a dialog's content: %s", qUtf8Printable(builder->errorString()));
        delete route;
        return nullptr;
    }
    // Without this check, setProperty would add a dynamic property to content that declares none.
    if (content->metaObject()->indexOfProperty("route") >= 0) content->setProperty("route", QVariant::fromValue(route));
    builder->completeCreate();
    content->setParent(popup);
    QJSEngine::setObjectOwnership(content, QJSEngine::CppOwnership);
    popup->setProperty("contentItem", QVariant::fromValue(qobject_cast<QQuickItem*>(content)));

    route->popup_ = popup;
    // The popup is known here only as a QObject, so its QML methods are called by name.
    connect(route, &PxDialogRoute::closeRequested, popup, [popup] { QMetaObject::invokeMethod(popup, "close"); });
    // "closed" comes once the exit transition is over, whether the route or the barrier closed it.
    connect(popup, SIGNAL(closed()), route, SLOT(finish()));
    // The signal also fires when the view is shown, hence the test. Naming the route as receiver
    // drops the connection when the route is deleted.
    connect(context, &QQuickItem::visibleChanged, route, [route, context] {
        if (!context->isVisible()) route->dismiss();
    });
    connect(context, &QObject::destroyed, route, &PxDialogRoute::abandon);
    // Opened last, so the connections are in place before the popup can close.
    QMetaObject::invokeMethod(popup, "open");
    return route;
}

PxDialogRoute* PxDialogs::openDialog(QQmlComponent* builder, QQuickItem* context, const QString& barrierLabel,
                                     bool dismissible)
{
    if (!context) return nullptr;
    QQmlEngine* engine = qmlEngine(context);
    // Without an engine on the context the colour stays invalid, though open() may still succeed
    // with the builder's engine.
    const QColor scrim = engine ? PxTheme::forEngine(engine)->colorOf(QStringLiteral("surface.scrim")) : QColor();
    return open(builder, context,
                {{QStringLiteral("popover"), false},
                 {QStringLiteral("dismissible"), dismissible},
                 {QStringLiteral("barrierLabel"), barrierLabel},
                 {QStringLiteral("scrimColor"), scrim}});
}

PxDialogRoute* PxDialogs::openPopover(QQuickItem* context, QPointF anchorInWindow, QQmlComponent* builder)
{
    return open(builder, context,
                {{QStringLiteral("popover"), true},
                 {QStringLiteral("dismissible"), true},
                 {QStringLiteral("barrierLabel"), kDefaultBarrierLabel},
                 {QStringLiteral("anchorX"), anchorInWindow.x()},
                 {QStringLiteral("anchorY"), anchorInWindow.y()}});
}

QCoro::Task<std::optional<QVariant>> PxDialogs::waitFor(QPointer<PxDialogRoute> route)
{
    // The pointer is null when opening failed or the route has already ended and been deleted; no
    // signal would come, so the wait ends at once.
    if (!route) co_return std::nullopt;
    auto finished = qCoro(route.data(), &PxDialogRoute::finished);
    const auto [answered, value] = co_await finished;
    if (!answered) co_return std::nullopt;
    co_return value;
}

QCoro::Task<std::optional<QVariant>> PxDialogs::showAppDialog(QQmlComponent* builder, QQuickItem* context,
                                                              QString barrierLabel, bool dismissible)
{
    // The layer opens before the wait, and neither `builder` nor `context` is used after it.
    QPointer<PxDialogRoute> route = openDialog(builder, context, barrierLabel, dismissible);
    auto waiting = waitFor(route);
    co_return co_await waiting;
}

QCoro::Task<std::optional<QVariant>> PxDialogs::showPopoverAt(QQuickItem* context, QPointF anchorInWindow,
                                                              QQmlComponent* builder)
{
    QPointer<PxDialogRoute> route = openPopover(context, anchorInWindow, builder);
    auto waiting = waitFor(route);
    co_return co_await waiting;
}

void PxDialogs::notify(PxDialogRoute* route, QQuickItem* context, QJSValue done)
{
    // When the dialog could not be opened, `done` never runs.
    if (!route || !done.isCallable()) return;
    // The view may be destroyed before the route ends. When that is what ends the route, this
    // pointer is already null as finished is emitted.
    QPointer<QQuickItem> alive(context);
    connect(route, &PxDialogRoute::finished, route, [alive, done](bool answered, const QVariant& value) mutable {
        if (!alive) return; // the view that asked is gone: nothing runs
        QJSEngine* js = qjsEngine(alive);
        if (!js) return;
        // close(3) leads to done(true, 3), and a dismissal to done(false, undefined).
        done.call({QJSValue(answered), answered ? js->toScriptValue(value) : QJSValue()});
    });
}

void PxDialogs::openDialogFor(QQmlComponent* builder, QQuickItem* context, const QString& barrierLabel,
                              bool dismissible, const QJSValue& done)
{
    notify(openDialog(builder, context, barrierLabel.isEmpty() ? kDefaultBarrierLabel : barrierLabel, dismissible),
           context, done);
}

void PxDialogs::openPopoverFor(QQuickItem* context, double x, double y, QQmlComponent* builder, const QJSValue& done)
{
    // The point is in window coordinates, not relative to `context`.
    notify(openPopover(context, {x, y}, builder), context, done);
}

} // namespace parlavox::kit
