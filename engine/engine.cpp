#include "engine.h"

#include <QQmlEngine>
#include <QQuickView>

namespace parlavox::engine {

Engine::Engine(QStringList entryArguments, QObject* parent)
    : QObject(parent), entryArguments_(std::move(entryArguments)), view_(std::make_unique<QQuickView>())
{
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    // QML modules compiled into the libraries (Parlavox.Kit...) live under this prefix.
    view_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

Engine::~Engine() = default;

QQmlEngine& Engine::qmlEngine()
{
    return *view_->engine();
}

} // namespace parlavox::engine
