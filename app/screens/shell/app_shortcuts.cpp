/*
 * Carries a pressed chord from the root view to one page. trigger() looks up the answering
 * ShortcutActions in answers_, checks that it accepts the intent and calls its perform(), which
 * emits the matching signal for the page's QML. Pages enter and leave answers_ through follow(),
 * which does nothing until QML has completed the object and an AppShortcuts has been found for its
 * engine. A change in the list, or in the answering page's flags, is announced by
 * enabledIntentsChanged, so that bindings on the map are read again.
 */
#include "app_shortcuts.h"

#include "app/screens/dashboard/dashboard_shortcuts.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>

namespace parlavox::screens {

namespace {

// The key by which forEngine() finds the instance again among the engine's children.
const char* const kObjectName = "parlavox.appShortcuts";

const QStringList& intents()
{
    static const QStringList all = {AppShortcuts::newReport,      AppShortcuts::toggleDictation,
                                    AppShortcuts::transcribeTake, AppShortcuts::formatReport,
                                    AppShortcuts::copyNote,       AppShortcuts::openSettings};
    return all;
}

} // namespace

AppShortcuts* AppShortcuts::forEngine(QQmlEngine* engine)
{
    Q_ASSERT(engine);
    // The engine's child list serves as the registry, so no global is needed: the object is
    // parented to the engine and goes with it, and a second engine gets its own.
    auto* shortcuts = engine->findChild<AppShortcuts*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
    if (!shortcuts) {
        shortcuts = new AppShortcuts(engine);
        shortcuts->setObjectName(QLatin1String(kObjectName));
        // Keeps the JavaScript garbage collector from ever claiming an object that C++ code holds
        // pointers to.
        QJSEngine::setObjectOwnership(shortcuts, QJSEngine::CppOwnership);
    }
    return shortcuts;
}

void AppShortcuts::setEnabled(bool enabled)
{
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    emit enabledChanged();
}

QVariantMap AppShortcuts::enabledIntents() const
{
    QVariantMap map;
    if (const ShortcutActions* actions = answering()) {
        for (const QString& intent : intents()) map.insert(intent, actions->isEnabled(intent));
    }
    return map;
}

QString AppShortcuts::newReportSequence() const
{
    return shortcutSequence(chords::newReport);
}
QString AppShortcuts::toggleDictationSequence() const
{
    return shortcutSequence(chords::toggleDictation);
}
QVariantList AppShortcuts::transcribeTakeSequences() const
{
    // Qt treats the keypad's Enter and the main Return as different keys, so one sequence would
    // not cover both.
    return {shortcutSequence(chords::transcribeTake), QStringLiteral("Enter")};
}
QString AppShortcuts::formatReportSequence() const
{
    return shortcutSequence(chords::layOutReport);
}
QString AppShortcuts::copyNoteSequence() const
{
    return shortcutSequence(chords::copyNote);
}
QString AppShortcuts::openSettingsSequence() const
{
    return shortcutSequence(chords::openSettings);
}

void AppShortcuts::trigger(const QString& intent)
{
    ShortcutActions* actions = answering();
    // The map from enabledIntents() does not take enabled_ into account, so it is checked here
    // too. An unknown intent name also stops here, because isEnabled() returns false for it.
    if (!enabled_ || !actions || !actions->isEnabled(intent)) return;
    actions->perform(intent);
}

bool AppShortcuts::isTextEntry(QQuickItem* item) const
{
    // Compares class names through the meta-object, which also matches types derived from these
    // two and needs none of Qt Quick's private headers. Null gives false.
    return item && (item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput"));
}

void AppShortcuts::attach(ShortcutActions* actions)
{
    // Removing first keeps the list free of duplicates and moves a page that joins again to the
    // end: with [A, B], attach(A) gives [B, A] and A answers.
    answers_.removeAll(actions);
    answers_.append(actions);
    emit enabledIntentsChanged();
}

void AppShortcuts::detach(ShortcutActions* actions)
{
    if (answers_.removeAll(actions) > 0) emit enabledIntentsChanged();
}

ShortcutActions* AppShortcuts::answering() const
{
    // Runs from the newest entry to the oldest and passes over pointers whose object is gone.
    for (auto it = answers_.crbegin(); it != answers_.crend(); ++it) {
        if (*it) return it->data();
    }
    return nullptr;
}

ShortcutActions::ShortcutActions(QObject* parent) : QObject(parent)
{
    connect(this, &ShortcutActions::enabledChanged, this, [this] {
        // Changes on a page that is covered by a later one do not alter the map, so they are not
        // passed on.
        if (shortcuts_ && shortcuts_->answering() == this) emit shortcuts_->enabledIntentsChanged();
    });
}

ShortcutActions::~ShortcutActions()
{
    // Runs before QObject's destructor clears the QPointers, so the entry in answers_ still
    // compares equal and can be removed.
    if (shortcuts_) shortcuts_->detach(this);
}

void ShortcutActions::setActive(bool active)
{
    if (active_ == active) return;
    active_ = active;
    follow();
    emit activeChanged();
}

void ShortcutActions::componentComplete()
{
    // QML has assigned the initial property values by now, so a page declared with `active: false`
    // never joins, although active_ starts as true.
    complete_ = true;
    if (QQmlEngine* engine = qmlEngine(this)) shortcuts_ = AppShortcuts::forEngine(engine);
    follow();
}

void ShortcutActions::follow()
{
    if (!complete_ || !shortcuts_) return;
    if (active_) {
        shortcuts_->attach(this);
    } else {
        shortcuts_->detach(this);
    }
}

bool ShortcutActions::isEnabled(const QString& intent) const
{
    if (intent == AppShortcuts::newReport) return newReport_;
    if (intent == AppShortcuts::toggleDictation) return toggleDictation_;
    if (intent == AppShortcuts::transcribeTake) return transcribeTake_;
    if (intent == AppShortcuts::formatReport) return formatReport_;
    if (intent == AppShortcuts::copyNote) return copyNote_;
    if (intent == AppShortcuts::openSettings) return openSettings_;
    return false;
}

void ShortcutActions::perform(const QString& intent)
{
    if (intent == AppShortcuts::newReport) emit newReportTriggered();
    if (intent == AppShortcuts::toggleDictation) emit toggleDictationTriggered();
    if (intent == AppShortcuts::transcribeTake) emit transcribeTakeTriggered();
    if (intent == AppShortcuts::formatReport) emit formatReportTriggered();
    if (intent == AppShortcuts::copyNote) emit copyNoteTriggered();
    if (intent == AppShortcuts::openSettings) emit openSettingsTriggered();
}

} // namespace parlavox::screens
