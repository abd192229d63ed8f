#pragma once

#include "app/core/app_notice.h"

#include <QList>
#include <QObject>
#include <QProperty>

#include <optional>

namespace parlavox::core {

// The observable's value: the list and a serial that every change bumps, so that each push
// notifies even when it leaves an equal-looking list.
struct AppNoticeList {
    QList<AppNotice> items;
    // The push number of each item, in the same order.
    QList<quint64> pushes;
    quint64 serial = 0;
    bool operator==(const AppNoticeList& other) const { return serial == other.serial; }
};

// The five most recent notices, oldest first. The screens show the last one.
class AppNotices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticesChanged)
    Q_PROPERTY(QString latestTitleKey READ latestTitleKey NOTIFY noticesChanged)
    Q_PROPERTY(QString latestDescription READ latestDescription NOTIFY noticesChanged)
    Q_PROPERTY(QVariantMap latestArgs READ latestArgs NOTIFY noticesChanged)
    Q_PROPERTY(int latestTone READ latestTone NOTIFY noticesChanged)

public:
    static constexpr qsizetype maxNotices = 5;

    explicit AppNotices(QObject* parent = nullptr);

    QList<AppNotice> notices() const { return notices_.value().items; }
    QBindable<AppNoticeList> bindableNotices() { return &notices_; }
    std::optional<AppNotice> latest() const;
    // How many notices were pushed so far; the push number of the latest notice (1 for the first
    // ever pushed), or 0 when there is none.
    quint64 pushCount() const { return pushCount_; }
    quint64 latestPush() const;

    void push(const AppNotice& notice);
    void pushError(const QString& titleKey, const QString& description, const QVariantMap& args = {});
    void pushInfo(const QString& titleKey, const QString& description);
    Q_INVOKABLE void dismissLatest();
    // Dismisses every notice whose description is this key.
    void dismissDescribedBy(const QString& description);

    bool hasNotice() const { return !notices_.value().items.isEmpty(); }
    QString latestTitleKey() const;
    QString latestDescription() const;
    QVariantMap latestArgs() const;
    int latestTone() const;

signals:
    void noticesChanged();

private:
    void publish(QList<AppNotice> items, QList<quint64> pushes);

    quint64 pushCount_ = 0;

    Q_OBJECT_BINDABLE_PROPERTY(AppNotices, AppNoticeList, notices_, &AppNotices::noticesChanged)
};

} // namespace parlavox::core
