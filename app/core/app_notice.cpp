/*
 * Turns a notice and its tone into plain text, with both toString functions relying on
 * appNoticeToneName.
 */
#include "app/core/app_notice.h"

namespace parlavox::core {

QString appNoticeToneName(AppNoticeTone tone)
{
    switch (tone) {
    case AppNoticeTone::info: return QStringLiteral("info");
    case AppNoticeTone::warning: return QStringLiteral("warning");
    case AppNoticeTone::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators; gives a null string.
    return {};
}

QString toString(AppNoticeTone tone)
{
    return QStringLiteral("AppNoticeTone.") + appNoticeToneName(tone);
}

QString AppNotice::toString() const
{
    return titleKey + QStringLiteral(" (") + appNoticeToneName(tone) + QStringLiteral(") \u2014 ") + description;
}

} // namespace parlavox::core
