/*
 * Named ports carry one-way messages: a sender looks a name up in the registry, gets a SendPort,
 * and its messages are posted to the receiver's event loop. The registry guards its map with a
 * mutex and holds weak pointers, so it never owns a port.
 */
#include "port_registry.h"

#include <QMutexLocker>

namespace parlavox::engine {

ReceivePort::ReceivePort(QObject* parent) : QObject(parent) {}

void ReceivePort::close()
{
    closed_ = true;
}

void ReceivePort::deliver(const QVariant& message)
{
    // Tested on delivery, so close() also drops messages already queued.
    if (!closed_) emit messageReceived(message);
}

SendPort::SendPort(ReceivePort* receiver) : receiver_(receiver) {}

void SendPort::send(const QVariant& message) const
{
    ReceivePort* receiver = receiver_.data();
    if (!receiver) return;
    QPointer<ReceivePort> target(receiver);
    QMetaObject::invokeMethod(
        receiver,
        [target, message] {
            if (target) target->deliver(message);
        },
        Qt::QueuedConnection);
}

PortRegistry& PortRegistry::instance()
{
    static PortRegistry registry;
    return registry;
}

void PortRegistry::registerPortWithName(ReceivePort* port, const QString& name)
{
    QMutexLocker lock(&mutex_);
    ports_.remove(name);
    ports_.insert(name, QPointer<ReceivePort>(port));
}

void PortRegistry::removePortNameMapping(const QString& name)
{
    QMutexLocker lock(&mutex_);
    ports_.remove(name);
}

std::optional<SendPort> PortRegistry::lookupPortByName(const QString& name) const
{
    QMutexLocker lock(&mutex_);
    const auto it = ports_.constFind(name);
    // A port destroyed without removing its name leaves a null entry, which counts as not found.
    if (it == ports_.constEnd() || it->isNull()) return std::nullopt;
    return SendPort(it->data());
}

} // namespace parlavox::engine
