#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

namespace parlavox::engine {

// The receiving end of a named port: messages arrive as copies through the event loop of
// the thread that owns it.
class ReceivePort : public QObject {
    Q_OBJECT
public:
    explicit ReceivePort(QObject* parent = nullptr);
    // A closed port drops every message sent to it afterwards.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void messageReceived(const QVariant& message);

private:
    friend class SendPort;
    void deliver(const QVariant& message);
    bool closed_ = false;
};

class SendPort {
public:
    explicit SendPort(ReceivePort* receiver);
    // Posts a copy of the message; a closed or destroyed receiver drops it.
    void send(const QVariant& message) const;

private:
    QPointer<ReceivePort> receiver_;
};

// Process-wide registry of named ports shared by every engine of the process.
class PortRegistry {
public:
    static PortRegistry& instance();

    // Replaces any mapping of the name.
    void registerPortWithName(ReceivePort* port, const QString& name);
    void removePortNameMapping(const QString& name);
    std::optional<SendPort> lookupPortByName(const QString& name) const;

private:
    PortRegistry() = default;
    mutable QMutex mutex_;
    QHash<QString, QPointer<ReceivePort>> ports_;
};

} // namespace parlavox::engine
