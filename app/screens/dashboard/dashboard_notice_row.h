#pragma once

#include "app/core/app_notices.h"
#include "app/core/reactive_controller.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// The dashboard's notice row: the newest notice, the page's own transient one or the
// application's, else nothing. Closing the shown notice reveals the next newest.
class DashboardNoticeRow : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int tone READ tone NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
    // The page's own notice is the one shown (not one of the application's).
    Q_PROPERTY(bool showsPageNotice READ showsLocal NOTIFY changed)

public:
    // The banner tones of the kit, in its order (PxBannerTone).
    enum class Tone { info, warning, error, absence };

    DashboardNoticeRow(core::AppNotices& notices, kit::Translator& translator, QObject* parent = nullptr);

    bool shown() const;
    QString message() const;
    int tone() const;
    QString closeLabel() const;
    // The page's notice is shown: none of the application's came after it.
    bool showsLocal() const;

    // Words the text of some notices from what holds now (none: the notice's own text); `changed` of
    // `source` says when its wording may have changed.
    using Describe = std::function<std::optional<QString>(const core::AppNotice& notice)>;
    template<typename Source>
    void setDescriber(Describe describe, Source* source, void (Source::*changed)())
    {
        describe_ = std::move(describe);
        addSubscription(connect(source, changed, this, &DashboardNoticeRow::changed));
    }

    // Replaces the page's own notice.
    void showNotice(const QString& message, Tone tone);
    // Clears the page's notice when it is shown, else dismisses the newest app notice.
    Q_INVOKABLE void close();
    // Dismisses the notices that give this reason (an error key), once it no longer holds.
    void forgetReason(const QString& key);
    // The reason (an error key) a banner above says while it holds: the application's notices
    // that give it are dismissed as they come, so that it is said once.
    void setBannerReason(std::optional<QString> key);

signals:
    void changed();

private:
    struct LocalNotice {
        QString message;
        Tone tone = Tone::info;
        // The application's notices pushed before it.
        quint64 pushedBefore = 0;
    };

    core::AppNotices& notices_;
    kit::Translator& translator_;
    std::optional<LocalNotice> localNotice_;
    std::optional<QString> bannerReason_;
    Describe describe_;
};

} // namespace parlavox::screens
