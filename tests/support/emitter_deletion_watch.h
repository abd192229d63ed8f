#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

// QtCore's own hooks for debugging tools: callbacks around every signal emission, and a table
// whose slot RemoveQObject is called from every QObject's destructor. QtCore exports them; its
// private headers declare them so.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
    using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace parlavox::testing {

// Sees every object destroyed while one of its own signals is still being emitted on that
// thread: a slot that deleted the sender, after which the sender's code goes on with freed
// memory (it may crash much later, or only under a memory checker). Deterministic: what it
// sees is the deletion itself, not its consequences. One watch at a time.
class EmitterDeletionWatch {
public:
    EmitterDeletionWatch()
    {
        // The layout of the hook table is checked: a watch that cannot see would let a test pass.
        hooksKnown_ = qtHookData[kQtVersion] == QT_VERSION && qtHookData[kHookDataSize] > kRemoveQObject;
        if (!hooksKnown_) return;
        {
            QMutexLocker lock(&mutex());
            found().clear();
        }
        previous() = qtHookData[kRemoveQObject];
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
        qt_register_signal_spy_callbacks(&callbacks_);
    }
    ~EmitterDeletionWatch()
    {
        if (!hooksKnown_) return;
        qt_register_signal_spy_callbacks(nullptr);
        qtHookData[kRemoveQObject] = previous();
    }
    EmitterDeletionWatch(const EmitterDeletionWatch&) = delete;
    EmitterDeletionWatch& operator=(const EmitterDeletionWatch&) = delete;

    // One line per object destroyed while it emitted ("QPulseAudioSource..."); a line saying so
    // when QtCore's hooks are not the ones known here.
    QStringList faults() const
    {
        if (!hooksKnown_) return {QStringLiteral("QtCore's debugging hooks are not laid out as expected")};
        QMutexLocker lock(&mutex());
        return found();
    }

private:
    // QHooks::HookIndex of QtCore.
    static constexpr int kHookDataSize = 1;
    static constexpr int kQtVersion = 2;
    static constexpr int kRemoveQObject = 4;

    using Emitting = std::vector<std::pair<const QObject*, const char*>>;

    static Emitting& emitting()
    {
        thread_local Emitting stack;
        return stack;
    }
    static QMutex& mutex()
    {
        static QMutex lock;
        return lock;
    }
    static QStringList& found()
    {
        static QStringList faults;
        return faults;
    }

    // The hook that was there before the watch.
    static quintptr& previous()
    {
        static quintptr hook = 0;
        return hook;
    }

    static void signalBegins(QObject* caller, int, void**)
    {
        emitting().emplace_back(caller, caller->metaObject()->className());
    }
    static void signalEnds(QObject* caller, int)
    {
        // From the top: an emission begun before the watch has no entry.
        Emitting& stack = emitting();
        const auto it = std::find_if(stack.rbegin(), stack.rend(),
                                     [&](const auto& entry) { return entry.first == caller; });
        if (it != stack.rend()) stack.erase(std::next(it).base());
    }
    static void objectRemoved(QObject* object)
    {
        if (previous()) reinterpret_cast<void (*)(QObject*)>(previous())(object);
        for (const auto& [emitter, className] : emitting()) {
            if (emitter != object) continue;
            QMutexLocker lock(&mutex());
            found() << QStringLiteral("a %1 was destroyed while it emitted a signal").arg(QLatin1String(className));
            break;
        }
    }

    bool hooksKnown_ = false;
    QSignalSpyCallbackSet callbacks_{&signalBegins, nullptr, &signalEnds, nullptr};
};

} // namespace parlavox::testing
