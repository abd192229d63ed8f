/*
 * Changes the set of takes that show their raw text and prints the whole store as text with a
 * fixed order.
 */
#include "app/screens/dashboard/dashboard_editor_screen_state.h"

#include <QStringList>

#include <algorithm>

namespace parlavox::screens {

DashboardEditorScreenStateImpl::DashboardEditorScreenStateImpl(QObject* parent) : QObject(parent) {}

void DashboardEditorScreenStateImpl::setRawTake(const QString& takeId, bool on)
{
    // Edits a copy and writes it back once; an unchanged set, as after adding a present id, emits
    // no signal.
    QSet<QString> ids = rawTakeIds_.value();
    if (on) {
        ids.insert(takeId);
    } else {
        ids.remove(takeId);
    }
    rawTakeIds_.setValue(ids);
}

QString DashboardEditorScreenStateImpl::toString() const
{
    QStringList ids(rawTakeIds_.value().begin(), rawTakeIds_.value().end());
    // QSet has no stable order, so sorting makes equal stores print alike.
    std::sort(ids.begin(), ids.end());
    return QStringLiteral("currentMode: ") + screens::toString(currentMode()) + QStringLiteral(",\nrawTakeIds: {")
        + ids.join(QStringLiteral(", ")) + QStringLiteral("}\n    ");
}

} // namespace parlavox::screens
