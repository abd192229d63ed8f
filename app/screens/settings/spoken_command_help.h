#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace parlavox::text {
class SpokenCommandProfile;
}

namespace parlavox::screens {

// One line of the spoken-command help: every spoken form of a command and what it writes.
struct SpokenCommandHelpRow {
    QStringList labels;
    QString output;
    bool operator==(const SpokenCommandHelpRow&) const = default;
};

// The rows of a profile, one per command that has a spoken form, in command order. Line feeds
// are shown as " ¶" (a pair) and " ↵".
QList<SpokenCommandHelpRow> buildSpokenCommandHelpRows(const text::SpokenCommandProfile& profile);
// {labels (joined by " · "), output} per row, for the dialog.
QVariantList spokenCommandHelpModel(const QList<SpokenCommandHelpRow>& rows);
// Whether the legend of the line marks is needed.
bool spokenCommandHelpNeedsLegend(const QList<SpokenCommandHelpRow>& rows);

} // namespace parlavox::screens
