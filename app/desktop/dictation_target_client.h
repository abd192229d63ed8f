#pragma once

#include "app/core/settings_enums.h"
#include "app/desktop/dictation_insertion_result.h"
#include "app/desktop/native_channel.h"

#include <QCoroTask>

#include <optional>

namespace parlavox::desktop {

// The App's side of "parlavox/dictation_target": one typed call per method, each answering a
// safe default when the Runner is missing or fails.
class DictationTargetClient {
public:
    static inline const QString channelName = QStringLiteral("parlavox/dictation_target");

    explicit DictationTargetClient(engine::BinaryMessenger& messenger);
    virtual ~DictationTargetClient() = default;

    virtual QCoro::Task<AccessibilityStatus> probeDictationTarget();
    virtual QCoro::Task<bool> requestAccessibility();
    virtual QCoro::Task<> openAccessibilitySettings();
    // The capture token, or none.
    virtual QCoro::Task<std::optional<QString>> captureDictationTarget();
    virtual QCoro::Task<bool> isDictationTargetValid(QString token);
    virtual QCoro::Task<> releaseDictationTarget(QString token);
    virtual QCoro::Task<DictationInsertionResultPtr> deliverDictation(core::DictationDeliveryMode mode, QString text,
                                                                      std::optional<QString> token);

private:
    NativeChannel channel_;
};

} // namespace parlavox::desktop
