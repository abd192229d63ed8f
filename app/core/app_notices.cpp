/*
 * Keeps a short queue of notices in one bindable value, with a parallel list of push numbers.
 * Every change copies the lists, edits the copies and hands them to publish, which replaces the
 * value and so notifies bindings and noticesChanged. The getters for the latest notice read the
 * end of the list and fall back to an empty value.
 */
#include "app/core/app_notices.h"

namespace parlavox::core {

AppNotices::AppNotices(QObject* parent) : QObject(parent) {}

void AppNotices::publish(QList<AppNotice> items, QList<quint64> pushes)
{
    // AppNoticeList compares by serial alone, so without the increment the property would see an
    // equal value and notify nobody.
    notices_.setValue(AppNoticeList{std::move(items), std::move(pushes), notices_.value().serial + 1});
}

quint64 AppNotices::latestPush() const
{
    const auto& pushes = notices_.value().pushes;
    return pushes.isEmpty() ? 0 : pushes.last();
}

std::optional<AppNotice> AppNotices::latest() const
{
    const auto& list = notices_.value().items;
    if (list.isEmpty()) return std::nullopt;
    return list.last();
}

void AppNotices::push(const AppNotice& notice)
{
    auto copy = notices_.value().items;
    auto pushes = notices_.value().pushes;
    copy.append(notice);
    // Numbers are not reused: after six pushes the list holds 2 to 6, and dismissing the latest
    // leaves latestPush at 5, yet the next push gets 7.
    pushes.append(++pushCount_);
    if (copy.size() > maxNotices) {
        copy.remove(0, copy.size() - maxNotices);
        pushes.remove(0, pushes.size() - maxNotices);
    }
    publish(std::move(copy), std::move(pushes));
}

void AppNotices::pushError(const QString& titleKey, const QString& description, const QVariantMap& args)
{
    push(AppNotice{titleKey, description, AppNoticeTone::error, args});
}

void AppNotices::pushInfo(const QString& titleKey, const QString& description)
{
    push(AppNotice{titleKey, description, AppNoticeTone::info, {}});
}

void AppNotices::dismissLatest()
{
    auto copy = notices_.value().items;
    auto pushes = notices_.value().pushes;
    // Returning before publish keeps an empty list from causing a notification.
    if (copy.isEmpty()) return;
    copy.removeLast();
    pushes.removeLast();
    publish(std::move(copy), std::move(pushes));
}

void AppNotices::dismissDescribedBy(const QString& description)
{
    QList<AppNotice> kept;
    QList<quint64> pushes;
    const AppNoticeList& list = notices_.value();
    for (qsizetype i = 0; i < list.items.size(); ++i) {
        if (list.items[i].description == description) continue;
        kept.append(list.items[i]);
        // Both lists must skip the same indices, or a push number would belong to another notice.
        pushes.append(list.pushes[i]);
    }
    if (kept.size() == list.items.size()) return;
    publish(std::move(kept), std::move(pushes));
}

QString AppNotices::latestTitleKey() const
{
    const auto notice = latest();
    return notice ? notice->titleKey : QString();
}

QString AppNotices::latestDescription() const
{
    const auto notice = latest();
    return notice ? notice->description : QString();
}

QVariantMap AppNotices::latestArgs() const
{
    const auto notice = latest();
    return notice ? notice->args : QVariantMap();
}

int AppNotices::latestTone() const
{
    const auto notice = latest();
    // Zero is also the value of the info tone, so hasNotice tells the two cases apart.
    return notice ? static_cast<int>(notice->tone) : 0;
}

} // namespace parlavox::core
