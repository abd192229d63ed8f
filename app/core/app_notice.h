#pragma once

#include <QString>
#include <QVariantMap>

namespace parlavox::core {

// The second value is never posted by the system; the banner maps it to its warning tone.
enum class AppNoticeTone { info, warning, error };

QString appNoticeToneName(AppNoticeTone tone);
// "AppNoticeTone.info"
QString toString(AppNoticeTone tone);

// A message for the user: translation keys (or a plain description) and named arguments.
// Deliberately without ==: two pushes of alike notices are still two notices.
struct AppNotice {
    QString titleKey;
    QString description;
    AppNoticeTone tone = AppNoticeTone::info;
    QVariantMap args;

    // "titleKey (tone) — description"
    QString toString() const;
};

} // namespace parlavox::core
