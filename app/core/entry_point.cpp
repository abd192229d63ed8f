/*
 * Chooses the QML root an engine's view loads: the overlay when --parlavox-overlay is among the
 * entry arguments, the placeholder otherwise.
 */
#include "entry_point.h"

#include "engine/engine.h"

#include <QQuickView>
#include <QUrl>

namespace parlavox::core {

QCoro::Task<> main(engine::Engine& engine)
{
    const bool overlay = engine.entryArguments().contains(QStringLiteral("--parlavox-overlay"));
    engine.view().setSource(QUrl(overlay ? QStringLiteral("qrc:/parlavox/OverlayRoot.qml")
                                         : QStringLiteral("qrc:/parlavox/PlaceholderRoot.qml")));
    // Nothing is awaited here; this statement makes the function a coroutine.
    co_return;
}

} // namespace parlavox::core
