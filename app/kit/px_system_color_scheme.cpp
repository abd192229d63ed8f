/*
 * Follows the desktop portal's colour scheme over the session bus and reduces it to one dark flag.
 * The constructor subscribes to changes, then sends an asynchronous read; both paths decode
 * through isDarkPreference and end in apply, which signals only a real change. Without a session
 * bus the flag stays false.
 */
#include "px_system_color_scheme.h"

#include "kit_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace parlavox::kit {

namespace {
const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Settings";
const char* const kGroup = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";
} // namespace

PxSystemColorScheme::PxSystemColorScheme(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribing before the read leaves no gap in which a change would go unseen.
    bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface), QStringLiteral("Read"));
    read << QLatin1String(kGroup) << QLatin1String(kKey);
    // The call does not block; with no answer after 2000 ms it finishes with an error and the flag
    // keeps its value.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            qCDebug(kitLog, "No colour scheme from the desktop portal: %s", qUtf8Printable(reply.error().message()));
            return;
        }
        apply(isDarkPreference(reply.value().variant()));
    });
}

bool PxSystemColorScheme::isDarkPreference(const QVariant& value)
{
    QVariant v = value;
    // The value can sit in a variant inside a variant, so each layer is peeled off before the
    // conversion.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // 0, 2 and a value that is no number count as not dark.
    return ok && scheme == 1;
}

void PxSystemColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == QLatin1String(kGroup) && key == QLatin1String(kKey)) apply(isDarkPreference(value.variant()));
}

void PxSystemColorScheme::apply(bool dark)
{
    if (dark == prefersDark_) return;
    prefersDark_ = dark;
    emit prefersDarkChanged();
}

} // namespace parlavox::kit
