#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>

namespace parlavox::engine {

// What a channel call answers: a value (a null QVariant is "nothing"), a structured error,
// "not implemented" for an unknown method, or "missing handler" when nobody listens.
class ChannelReply {
public:
    enum class Kind { Value, Error, NotImplemented, MissingHandler };

    ChannelReply() = default;
    static ChannelReply value(QVariant value = {});
    static ChannelReply error(QString code, QString message, QVariant details = {});
    static ChannelReply notImplemented();
    static ChannelReply missingHandler();

    Kind kind() const { return kind_; }
    bool isValue() const { return kind_ == Kind::Value; }
    const QVariant& result() const { return value_; }
    const QString& errorCode() const { return errorCode_; }
    const QString& errorMessage() const { return errorMessage_; }
    const QVariant& errorDetails() const { return value_; }

private:
    Kind kind_ = Kind::Value;
    QVariant value_;
    QString errorCode_;
    QString errorMessage_;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

// Answers one call; calling it more than once is ignored.
using MethodResponder = std::function<void(ChannelReply)>;
using MethodHandler = std::function<void(const MethodCall&, MethodResponder)>;

// Routes calls by channel name to the handler set on that channel. Calls and replies are
// delivered through the event loop, never re-entrantly. A channel has two ends: the App calls
// the Runner's handler (setHandler/send), and the Runner calls the App's own handler of the
// same channel (setAppHandler/sendToApp), for example the hot key's "pressed".
class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    explicit BinaryMessenger(QObject* parent = nullptr);

    // An empty handler removes the channel's handler.
    void setHandler(const QString& channel, MethodHandler handler);
    bool hasHandler(const QString& channel) const;
    void send(const QString& channel, MethodCall call, std::function<void(ChannelReply)> onReply);

    void setAppHandler(const QString& channel, MethodHandler handler);
    bool hasAppHandler(const QString& channel) const;
    void sendToApp(const QString& channel, MethodCall call, std::function<void(ChannelReply)> onReply);

private:
    void dispatch(QHash<QString, MethodHandler> BinaryMessenger::*handlers, const QString& channel, MethodCall call,
                  std::function<void(ChannelReply)> onReply);

    QHash<QString, MethodHandler> handlers_;
    QHash<QString, MethodHandler> appHandlers_;
};

class MethodChannel {
public:
    MethodChannel(BinaryMessenger& messenger, QString name);

    const QString& name() const { return name_; }
    // The Runner's end: handles what the App invokes.
    void setMethodCallHandler(MethodHandler handler);
    QCoro::Task<ChannelReply> invokeMethod(QString method, QVariant arguments = {});

    // The App's end: handles what the Runner invokes on the same channel.
    void setAppCallHandler(MethodHandler handler);
    QCoro::Task<ChannelReply> invokeAppMethod(QString method, QVariant arguments = {});

private:
    BinaryMessenger& messenger_;
    QString name_;
};

} // namespace parlavox::engine
