/*
 * Holds the two versions and the download address of an update, with a text form.
 */
#pragma once

#include <QString>
#include <QUrl>

namespace parlavox::core {

// A newer release than the installed one.
struct AvailableUpdate {
    QString installedVersion;
    QString latestVersion;
    QUrl downloadUri;

    QString toString() const
    {
        return QStringLiteral("AvailableUpdate(") + installedVersion + QStringLiteral(" -> ") + latestVersion
            + QStringLiteral(", ") + downloadUri.toString() + QStringLiteral(")");
    }
    // Equality covers all three members, so a changed download address alone makes two updates
    // differ.
    bool operator==(const AvailableUpdate&) const = default;
};

} // namespace parlavox::core
