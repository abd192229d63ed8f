#pragma once

#include "app/core/app_notice.h"
#include "app/core/reactive_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace parlavox::application {
class AppState;
class KeptTakes;
} // namespace parlavox::application
namespace parlavox::core {
class AppNotices;
}
namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// The two actions the dashboard's notice row offers while the notice it shows is about kept
// takes: add each to its report (the selected or a new one for a take whose report is gone),
// or discard them once the physician confirms. Either closes the notice. Also words the notice
// of the takes an earlier run left: how many, where each goes, as the reports stand now, and
// each import by its file's name, whole or not.
class KeptTakesOffer : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard's module")
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
    Q_PROPERTY(QString discardLabel READ discardLabel NOTIFY changed)

public:
    // Asks the physician (title, description, confirm label): true when confirmed.
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString description, QString confirmLabel)>;

    KeptTakesOffer(application::AppState& state, application::KeptTakes& takes, core::AppNotices& notices,
                   kit::Translator& translator, Confirm confirm = {}, QObject* parent = nullptr);

    bool offered() const;
    QString addLabel() const;
    QString discardLabel() const;
    // The text, below its title, of a notice about the takes an earlier run left; none for other notices,
    // or once no kept take is left.
    std::optional<QString> describe(const core::AppNotice& notice) const;

    QCoro::Task<> addToReport();
    // Discards the kept takes once the physician confirms.
    QCoro::Task<> discardAfterConfirmation();
    Q_INVOKABLE void add();
    Q_INVOKABLE void discard();

signals:
    void changed();

private:
    QString translate(const QString& key, const QVariantMap& named = {}) const;

    application::AppState& state_;
    application::KeptTakes& takes_;
    core::AppNotices& notices_;
    kit::Translator& translator_;
    Confirm confirm_;
};

} // namespace parlavox::screens
