#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace parlavox::screens {

// One credited library, model or typeface. Shown in English whatever the interface language.
struct CreditEntry {
    QString name;
    QString note; // empty: none
    QString licence;
};

struct CreditGroup {
    QString heading;
    QList<CreditEntry> entries;
};

// What this product is built with and ships, grouped by what it serves, in display order.
const QList<CreditGroup>& creditGroups();
// {heading, entries: [{name, note, licence}]} per group.
QVariantList creditsModel();

} // namespace parlavox::screens
