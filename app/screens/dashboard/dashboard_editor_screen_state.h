/*
 * Holds what the editor shows in two Qt bindable properties, so that C++ bindings and QML follow
 * the same values. Setters write the property, and the property itself emits the matching signal
 * when its value really changes. QML sees the tab as a plain int, while C++ uses the enum.
 */
#pragma once

#include "app/screens/dashboard/editor_tab_mode.h"

#include <QObject>
#include <QProperty>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlavox::screens {

// The editor's observable store: the tab shown and the takes that show their raw text.
class DashboardEditorScreenStateImpl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DashboardEditorController")
    Q_PROPERTY(int currentMode READ currentModeIndex NOTIFY currentModeChanged)

public:
    explicit DashboardEditorScreenStateImpl(QObject* parent = nullptr);

    EditorTabMode currentMode() const { return currentMode_.value(); }
    int currentModeIndex() const { return int(currentMode()); }
    // Writing a value here removes a binding installed through bindableCurrentMode().
    void setCurrentMode(EditorTabMode mode) { currentMode_.setValue(mode); }
    QBindable<EditorTabMode> bindableCurrentMode() { return &currentMode_; }

    QSet<QString> rawTakeIds() const { return rawTakeIds_.value(); }
    QBindable<QSet<QString>> bindableRawTakeIds() { return &rawTakeIds_; }
    // Inside a binding this depends on the whole set, so a change to another take evaluates it
    // again too.
    bool showsRaw(const QString& takeId) const { return rawTakeIds_.value().contains(takeId); }
    // Adds the take when `on`, removes it otherwise.
    void setRawTake(const QString& takeId, bool on);

    // "currentMode: EditorTabMode.transcription,\nrawTakeIds: {...}\n    "
    QString toString() const;

Q_SIGNALS:
    void currentModeChanged();
    void rawTakeIdsChanged();

private:
    // The tab starts as transcription; setting the same tab again emits nothing.
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(DashboardEditorScreenStateImpl, EditorTabMode, currentMode_,
                                         EditorTabMode::transcription,
                                         &DashboardEditorScreenStateImpl::currentModeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(DashboardEditorScreenStateImpl, QSet<QString>, rawTakeIds_,
                               &DashboardEditorScreenStateImpl::rawTakeIdsChanged)
};

} // namespace parlavox::screens
