/*
 * Each call makes two trips through the event loop: dispatch posts the call to the messenger, the
 * handler looked up there answers through a responder, and the reply is posted back before the
 * caller's callback runs. Both directions share dispatch and differ only in the handler table they
 * name. MethodChannel binds a channel name to a messenger, which must outlive it, and turns the
 * callback into an awaitable task.
 */
#include "method_channel.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace parlavox::engine {

ChannelReply ChannelReply::value(QVariant value)
{
    // The default kind is already Value, so only the payload needs setting.
    ChannelReply reply;
    reply.value_ = std::move(value);
    return reply;
}

ChannelReply ChannelReply::error(QString code, QString message, QVariant details)
{
    ChannelReply reply;
    reply.kind_ = Kind::Error;
    reply.errorCode_ = std::move(code);
    reply.errorMessage_ = std::move(message);
    // Details share the field that holds a plain result, so result() on an error reply returns the
    // details; check kind() first.
    reply.value_ = std::move(details);
    return reply;
}

ChannelReply ChannelReply::notImplemented()
{
    ChannelReply reply;
    reply.kind_ = Kind::NotImplemented;
    return reply;
}

ChannelReply ChannelReply::missingHandler()
{
    ChannelReply reply;
    reply.kind_ = Kind::MissingHandler;
    return reply;
}

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

void BinaryMessenger::setHandler(const QString& channel, MethodHandler handler)
{
    // Inserting replaces the channel's earlier handler, so a channel has at most one per
    // direction.
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

bool BinaryMessenger::hasHandler(const QString& channel) const
{
    return handlers_.contains(channel);
}

void BinaryMessenger::send(const QString& channel, MethodCall call, std::function<void(ChannelReply)> onReply)
{
    dispatch(&BinaryMessenger::handlers_, channel, std::move(call), std::move(onReply));
}

void BinaryMessenger::setAppHandler(const QString& channel, MethodHandler handler)
{
    if (handler) {
        appHandlers_.insert(channel, std::move(handler));
    } else {
        appHandlers_.remove(channel);
    }
}

bool BinaryMessenger::hasAppHandler(const QString& channel) const
{
    return appHandlers_.contains(channel);
}

void BinaryMessenger::sendToApp(const QString& channel, MethodCall call, std::function<void(ChannelReply)> onReply)
{
    dispatch(&BinaryMessenger::appHandlers_, channel, std::move(call), std::move(onReply));
}

// The member pointer picks the table, but the lookup waits until the posted call runs. A handler
// set after send() and before that turn of the event loop still gets the call; one removed in
// between leads to a missing-handler reply.
void BinaryMessenger::dispatch(QHash<QString, MethodHandler> BinaryMessenger::*handlers, const QString& channel,
                               MethodCall call, std::function<void(ChannelReply)> onReply)
{
    // A handler may keep its responder and answer after the messenger is gone; the reply is then
    // dropped and onReply never runs.
    QPointer<BinaryMessenger> self(this);
    auto deliver = [self, onReply = std::move(onReply)](ChannelReply reply) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [onReply, reply = std::move(reply)] {
                if (onReply) onReply(reply);
            },
            Qt::QueuedConnection);
    };
    // The messenger is also the context object, so Qt discards the posted call if it is destroyed
    // first; that is why a plain this is enough here.
    QMetaObject::invokeMethod(
        this,
        [this, handlers, channel, call = std::move(call), deliver = std::move(deliver)] {
            // This takes a copy, so a handler can replace or remove itself in the table while it
            // runs.
            const auto handler = (this->*handlers).value(channel);
            if (!handler) {
                deliver(ChannelReply::missingHandler());
                return;
            }
            // Responders are copyable, so the flag is shared: the first answer through one copy
            // silences the others.
            auto answered = std::make_shared<bool>(false);
            handler(call, [answered, deliver](ChannelReply reply) {
                if (*answered) return;
                *answered = true;
                deliver(std::move(reply));
            });
        },
        Qt::QueuedConnection);
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name) : messenger_(messenger), name_(std::move(name))
{}

void MethodChannel::setMethodCallHandler(MethodHandler handler)
{
    messenger_.setHandler(name_, std::move(handler));
}

QCoro::Task<ChannelReply> MethodChannel::invokeMethod(QString method, QVariant arguments)
{
    // std::function needs a copyable callback and QPromise can only be moved, hence the shared
    // pointer. The promise is started before the call goes out, and dispatch lets one answer
    // through, so it gets one result and is finished once.
    auto promise = std::make_shared<QPromise<ChannelReply>>();
    auto future = promise->future();
    promise->start();
    messenger_.send(name_, MethodCall{std::move(method), std::move(arguments)}, [promise](ChannelReply reply) {
        promise->addResult(std::move(reply));
        promise->finish();
    });
    co_return co_await future;
}

void MethodChannel::setAppCallHandler(MethodHandler handler)
{
    messenger_.setAppHandler(name_, std::move(handler));
}

QCoro::Task<ChannelReply> MethodChannel::invokeAppMethod(QString method, QVariant arguments)
{
    auto promise = std::make_shared<QPromise<ChannelReply>>();
    auto future = promise->future();
    promise->start();
    messenger_.sendToApp(name_, MethodCall{std::move(method), std::move(arguments)}, [promise](ChannelReply reply) {
        promise->addResult(std::move(reply));
        promise->finish();
    });
    co_return co_await future;
}

} // namespace parlavox::engine
