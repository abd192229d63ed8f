#pragma once

#include "app/core/dictation_target_arming.h"
#include "app/core/reactive_controller.h"
#include "app/core/settings_enums.h"
#include "app/desktop/dictation_insertion_result.h"

#include <QCoroTask>
#include <QObject>
#include <QProperty>

#include <functional>
#include <optional>

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::desktop {

class DictationTargetClient;

// Delivers each finished take into another application: arms a target when a dictation
// starts, then, when the take's outcome is published, lays the text out when asked, checks the
// target, has the Runner paste or type it and reports the result. UI thread only.
class DictationDeliveryService : public QObject, public core::ReactiveController {
    Q_OBJECT

public:
    // The store values the service reads (AppState's bindables).
    struct Settings {
        QBindable<bool> insertIntoActiveApp;
        QBindable<core::DictationTargetPolicy> targetPolicy;
        QBindable<core::DictationDeliveryMode> deliveryMode;
        QBindable<bool> formatInsertion;
        QBindable<core::ReportFormattingMode> formattingMode;
    };
    // Lays a dictated text out in the given mode before delivery.
    using LayOut = std::function<QCoro::Task<QString>(QString text, core::ReportFormattingMode mode)>;

    DictationDeliveryService(Settings settings, DictationTargetClient& client, LayOut layOut, core::AppNotices& notices,
                             QObject* parent = nullptr);

    DictationInsertionResultPtr lastResult() const { return lastResult_.value(); }
    QBindable<DictationInsertionResultPtr> bindableLastResult() { return &lastResult_; }
    const std::optional<core::DictationTargetArming>& arming() const { return arming_; }

    // Before a new recording starts: releases an arming never queued, then arms anew.
    QCoro::Task<> armForDictation();
    std::optional<core::DictationTargetArming> takeArming();
    QCoro::Task<> releaseArming();
    QCoro::Task<std::optional<core::DictationTargetArming>> armTarget();
    // A take's outcome: the arming it carried and its processed text. The token is released
    // in every case.
    QCoro::Task<> handleOutcome(std::optional<core::DictationTargetArming> arming, QString text);
    QCoro::Task<> deliverText(core::DictationTargetArming arming, QString text);
    void report(const DictationInsertionResultPtr& result);
    void dispose();

signals:
    void lastResultChanged();

private:
    Settings settings_;
    DictationTargetClient& client_;
    LayOut layOut_;
    core::AppNotices& notices_;
    std::optional<core::DictationTargetArming> arming_;
    Q_OBJECT_BINDABLE_PROPERTY(DictationDeliveryService, DictationInsertionResultPtr, lastResult_,
                               &DictationDeliveryService::lastResultChanged)
};

} // namespace parlavox::desktop
