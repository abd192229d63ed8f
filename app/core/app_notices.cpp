#include "app/core/app_notices.h"

namespace parlavox::core {

AppNotices::AppNotices(QObject* parent) : QObject(parent) {}

void AppNotices::publish(QList<AppNotice> items)
{
    notices_.setValue(AppNoticeList{std::move(items), notices_.value().serial + 1});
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
    copy.append(notice);
    if (copy.size() > maxNotices) copy.remove(0, copy.size() - maxNotices);
    publish(std::move(copy));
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
    if (copy.isEmpty()) return;
    copy.removeLast();
    publish(std::move(copy));
}

void AppNotices::dismissDescribedBy(const QString& description)
{
    auto copy = notices_.value().items;
    if (copy.removeIf([&](const AppNotice& notice) { return notice.description == description; }) == 0) return;
    publish(std::move(copy));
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
    return notice ? static_cast<int>(notice->tone) : 0;
}

} // namespace parlavox::core
