/*
 * Turns a spoken-command profile into help rows, then into the maps a dialog displays. Rules are
 * grouped by command, and line feeds in the output become visible marks; the legend test looks for
 * those marks in the finished rows, so it must run on rows built here.
 */
#include "app/screens/settings/spoken_command_help.h"

#include "app/text/spoken_command_profile.h"

#include <QRegularExpression>

namespace parlavox::screens {

QList<SpokenCommandHelpRow> buildSpokenCommandHelpRows(const text::SpokenCommandProfile& profile)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QList<SpokenCommandHelpRow> rows;
    for (text::SpokenCommand command : text::kSpokenCommands) {
        QStringList labels;
        for (const text::SpokenCommandRule& rule : profile.rules()) {
            if (rule.command == command) labels << rule.label;
        }
        // A command without a rule in this profile has nothing to say aloud, so it gets no row.
        if (labels.isEmpty()) continue;
        QString output = profile.outputFor(command);
        // The order matters. Pairs go first, or "\n\n" would become " ↵ ↵" instead of " ¶"; three
        // line feeds give " ¶ ↵". Collapsing whitespace comes last because it would otherwise
        // swallow the line feeds.
        output.replace(QStringLiteral("\n\n"), QStringLiteral(" ¶"));
        output.replace(QLatin1Char('\n'), QStringLiteral(" ↵"));
        output.replace(whitespace, QStringLiteral(" "));
        rows << SpokenCommandHelpRow{labels, output.trimmed()};
    }
    return rows;
}

QVariantList spokenCommandHelpModel(const QList<SpokenCommandHelpRow>& rows)
{
    QVariantList out;
    for (const SpokenCommandHelpRow& row : rows) {
        out << QVariantMap{{QStringLiteral("labels"), row.labels.join(QStringLiteral(" · "))},
                           {QStringLiteral("output"), row.output}};
    }
    return out;
}

bool spokenCommandHelpNeedsLegend(const QList<SpokenCommandHelpRow>& rows)
{
    for (const SpokenCommandHelpRow& row : rows) {
        if (row.output.contains(QStringLiteral("↵")) || row.output.contains(QStringLiteral("¶"))) return true;
    }
    return false;
}

} // namespace parlavox::screens
