#pragma once

#include "method_channel.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QQmlEngine;
class QQuickView;

namespace parlavox::engine {

// Hosts one instance of the App: its own QML engine, the window that shows its root item,
// its messenger and its entry-point arguments.
class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(QStringList entryArguments, QObject* parent = nullptr);
    ~Engine() override;

    const QStringList& entryArguments() const { return entryArguments_; }
    BinaryMessenger& messenger() { return messenger_; }
    QQuickView& view() { return *view_; }
    QQmlEngine& qmlEngine();

private:
    QStringList entryArguments_;
    BinaryMessenger messenger_;
    std::unique_ptr<QQuickView> view_;
};

} // namespace parlavox::engine
