/*
 * Decides which single notice the row shows and words it. The page's own notice records the
 * application's push count when it is set, and comparing that with the latest push tells which of
 * the two is newer. Text and tone are worked out on each read, so a change in either source only
 * has to emit changed.
 */
#include "app/screens/dashboard/dashboard_notice_row.h"

#include "app/kit/translator.h"

namespace parlavox::screens {

DashboardNoticeRow::DashboardNoticeRow(core::AppNotices& notices, kit::Translator& translator, QObject* parent)
    : QObject(parent), notices_(notices), translator_(translator)
{
    addSubscription(connect(&notices_, &core::AppNotices::noticesChanged, this, [this] {
        if (bannerReason_) notices_.dismissDescribedBy(*bannerReason_);
        emit changed();
    }));
    // The page's own notice keeps the words it was given; only the application's texts and the
    // close label follow the locale.
    addSubscription(connect(&translator_, &kit::Translator::localeChanged, this, &DashboardNoticeRow::changed));
}

bool DashboardNoticeRow::showsLocal() const
{
    // With pushedBefore at 3, a latestPush() of 3 keeps the page's notice in front, and 4 puts the
    // application's there.
    return localNotice_ && notices_.latestPush() <= localNotice_->pushedBefore;
}

bool DashboardNoticeRow::shown() const
{
    return localNotice_.has_value() || notices_.latest().has_value();
}

QString DashboardNoticeRow::message() const
{
    if (showsLocal()) return localNotice_->message;
    const std::optional<core::AppNotice> latest = notices_.latest();
    if (!latest) return {};
    const QString title = translator_.translateKey(latest->titleKey);
    // A describer that returns nothing leaves the notice's own description in use.
    const std::optional<QString> described = describe_ ? describe_(*latest) : std::nullopt;
    const QString text = described      ? *described
        : latest->description.isEmpty() ? QString()
                                        : translator_.translate(latest->description, latest->args);
    if (text.isEmpty()) return title;
    // The title is a sentence of its own unless it ends in its punctuation.
    static const QString closing = QStringLiteral(".:!?…");
    // "Saved" and "Two files" give "Saved. Two files", while "Saved!" gives "Saved! Two files".
    const QString separator = !title.isEmpty() && closing.contains(title.back()) ? QStringLiteral(" ")
                                                                                 : QStringLiteral(". ");
    return title + separator + text;
}

int DashboardNoticeRow::tone() const
{
    if (showsLocal()) return int(localNotice_->tone);
    const std::optional<core::AppNotice> latest = notices_.latest();
    if (!latest) return int(Tone::info);
    switch (latest->tone) {
    case core::AppNoticeTone::error: return int(Tone::error);
    case core::AppNoticeTone::warning: return int(Tone::warning);
    case core::AppNoticeTone::info: break;
    }
    return int(Tone::info);
}

QString DashboardNoticeRow::closeLabel() const
{
    return translator_.translateKey(QStringLiteral("commonClose"));
}

void DashboardNoticeRow::showNotice(const QString& message, Tone tone)
{
    // Replaces an earlier page notice, and the fresh count puts this one ahead of the notices
    // already pushed.
    localNotice_ = LocalNotice{message, tone, notices_.pushCount()};
    emit changed();
}

void DashboardNoticeRow::close()
{
    if (showsLocal()) {
        localNotice_.reset();
        emit changed();
        return;
    }
    // Emits nothing itself: the row refreshes through the noticesChanged subscription.
    notices_.dismissLatest();
}

void DashboardNoticeRow::forgetReason(const QString& key)
{
    // The page shows a reason as its text alone.
    if (localNotice_ && localNotice_->message == translator_.translateKey(key)) {
        // A local notice stores no key, so it is matched by its translated text.
        localNotice_.reset();
        emit changed();
    }
    notices_.dismissDescribedBy(key);
}

void DashboardNoticeRow::setBannerReason(std::optional<QString> key)
{
    bannerReason_ = std::move(key);
    // Handles the notices already there; later ones are caught by the noticesChanged subscription.
    if (bannerReason_) notices_.dismissDescribedBy(*bannerReason_);
}

} // namespace parlavox::screens
