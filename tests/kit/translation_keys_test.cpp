/*
 * Compares the translation keys written in the application's sources with the JSON tables of each
 * language, and the tables with one another. The keys are found by running regular expressions
 * over the source text, so a key is seen only when it is written in one of the forms scanSources
 * knows. Keys put together at run time are seen as a prefix alone; their endings are listed by
 * hand in the test of families. An unreadable file comes back as an empty text or table, so the
 * tests that loop over scanned keys first assert that there is something to check.
 */
#include "app/kit/translator.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace parlavox::kit;

namespace {

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The macro is joined to the path at compile time and so has to be a string literal. A file that
// is absent or is not valid JSON gives an empty object, not an error.
QJsonObject table(const QString& language)
{
    return QJsonDocument::fromJson(
               read(QStringLiteral(PARLAVOX_SOURCE_DIR "/assets/translations/%1.json").arg(language)).toUtf8())
        .object();
}

// The placeholders of an entry (every plural form together), sorted.
QStringList placeholdersOfEntry(const QJsonValue& value)
{
    QStringList all;
    if (value.isString()) all = placeholdersOf(value.toString());
    // toObject() on a plain string gives an empty object, so the loop below runs only for entries
    // with plural forms.
    const QJsonObject forms = value.toObject();
    for (auto it = forms.begin(); it != forms.end(); ++it) all += placeholdersOf(it.value().toString());
    // "{count} prise" and "{count} prises" count as one {count}, and sorting lets languages place
    // their placeholders in a different order.
    all.removeDuplicates();
    all.sort();
    return all;
}

// What the scan found: whole keys in one set and prefixes ending in an underscore in the other,
// because the two are checked differently.
struct UsedKeys {
    QSet<QString> keys;
    QSet<QString> prefixes; // families formed at run time: prefix + a value's name
    // Holds one file per key, the last one scanned that uses it, for the failure message.
    QHash<QString, QString> where;
};

// Keys as the code writes them: arguments of the translate functions and of notices, and
// constants named "...TitleKey", "...DescriptionKey", "...LabelKey" or "...Code".
UsedKeys scanSources()
{
    // A string literal, bare or in one of the usual Qt wrappers, with its content as the capture.
    // A literal containing a backslash does not match.
    static const QString literal = QStringLiteral(R"re((?:QStringLiteral\(|QLatin1String\(|u)?"([^"\\]+)"\)?)re");
    // One leading argument that is a plain expression may come before the key, and a second
    // literal after it is captured too. A call such as pushError(notices, "aTitle",
    // "aDescription") therefore yields both keys.
    const QRegularExpression calls(
        QStringLiteral(R"re(\b(?:translateKey|translate|pushError|pushInfo)\s*\(\s*(?:[A-Za-z_][\w.>-]*\s*,\s*)?)re")
        + literal + QStringLiteral(R"re((?:\s*,\s*)re") + literal + QStringLiteral(")?"));
    const QRegularExpression constants(QStringLiteral(R"re(\w*(?:TitleKey|DescriptionKey|LabelKey|Code)\s*=\s*)re")
                                       + literal + QStringLiteral(R"re(\s*;)re"));
    const QRegularExpression family(literal + QStringLiteral(R"re(\s*\+)re"));
    // Drops literals that are not keys: "app.error.unknown" and "modelError_" pass, while a
    // sentence with spaces or a capital first letter does not.
    const QRegularExpression keyShape(QStringLiteral(R"re(^[a-z][A-Za-z0-9]*(?:[._][A-Za-z0-9]+)*_?$)re"));

    UsedKeys used;
    QDirIterator it(QStringLiteral(PARLAVOX_SOURCE_DIR "/app"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = read(path);
        const auto add = [&](const QString& key) {
            if (!keyShape.match(key).hasMatch()) return;
            if (key.endsWith(QLatin1Char('_')))
                used.prefixes.insert(key);
            else
                used.keys.insert(key);
            // Cuts off the source directory and the slash after it, leaving a path that starts
            // with "app/".
            used.where.insert(key, path.mid(int(strlen(PARLAVOX_SOURCE_DIR)) + 1));
        };
        for (auto m = calls.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            add(match.captured(1));
            if (match.hasCaptured(2)) add(match.captured(2));
        }
        for (auto m = constants.globalMatch(text); m.hasNext();) add(m.next().captured(1));
        for (auto m = family.globalMatch(text); m.hasNext();) {
            const QString prefix = m.next().captured(1);
            // Many literals are followed by a plus sign; only those ending in an underscore are
            // taken as the start of a key family.
            if (prefix.endsWith(QLatin1Char('_'))) add(prefix);
        }
    }
    return used;
}

} // namespace

TEST(TranslationKeys, EveryKeyTheCodeUsesExistsInAllFiveLanguages)
{
    const UsedKeys used = scanSources();
    // With no keys the loops below would have nothing to check and the test would pass, so an
    // empty scan has to fail here.
    ASSERT_FALSE(used.keys.isEmpty()) << "the source scan found no keys";
    for (const QString& language : TranslationCatalog::languages()) {
        const QJsonObject strings = table(language);
        ASSERT_FALSE(strings.isEmpty()) << language.toStdString();
        for (const QString& key : used.keys) {
            EXPECT_TRUE(strings.contains(key))
                << "\"" << key.toStdString() << "\" (" << used.where.value(key).toStdString() << ") is missing from "
                << language.toStdString() << ".json";
        }
        for (const QString& prefix : used.prefixes) {
            // The scan knows only how these keys begin, so one key with that beginning is enough
            // here.
            const QStringList keys = strings.keys();
            const bool any = std::any_of(keys.cbegin(), keys.cend(),
                                         [&](const QString& k) { return k.startsWith(prefix); });
            EXPECT_TRUE(any) << "no key of the family \"" << prefix.toStdString() << "\" in " << language.toStdString();
        }
    }
}

TEST(TranslationKeys, AllFilesHoldTheSameKeysWithTheSamePlaceholders)
{
    const QJsonObject french = table(QStringLiteral("fr"));
    for (const QString& language : TranslationCatalog::languages()) {
        SCOPED_TRACE(language.toStdString());
        const QJsonObject strings = table(language);
        QStringList frenchKeys = french.keys(), keys = strings.keys();
        // QJsonObject returns its keys sorted, so the lists can be compared directly whatever the
        // order in the files.
        EXPECT_EQ(keys, frenchKeys) << "every file holds the same keys";
        for (const QString& key : frenchKeys) {
            // The comparison above has already reported a missing key; going on would report it
            // again as empty.
            if (!strings.contains(key)) continue;
            const QJsonValue value = strings.value(key);
            // A plural entry has to fill at least "other", the category that every language has in
            // the plural rules; a plain entry must not be empty.
            EXPECT_TRUE(value.isObject() ? !value.toObject().value(QStringLiteral("other")).toString().isEmpty()
                                         : !value.toString().isEmpty())
                << key.toStdString() << " is empty";
            // All forms of an entry are compared together, so a singular may spell out its number
            // as long as another form keeps {count}.
            EXPECT_EQ(placeholdersOfEntry(value), placeholdersOfEntry(french.value(key))) << key.toStdString();
        }
    }
}

TEST(TranslationKeys, FamiliesFormedFromEnumerationsAreComplete)
{
    // Keys built as prefix + a value's name: every value of the enumeration has its text.
    struct Family {
        const char* prefix;
        QStringList names;
    };
    // The names repeat the enumeration's values by hand: a new value needs its name added here, or
    // its missing text goes unnoticed. The first row asks for "modelError_io",
    // "modelError_network" and so on in each language.
    const Family families[] = {
        {"modelError_", {"io", "network", "checksum", "notEnoughDiskSpace", "cancelled"}},
        // A failure of kind `other` has no cause line.
        {"splashErrorCause_", {"network", "notEnoughDiskSpace", "damagedFile", "diskError"}},
    };
    const UsedKeys used = scanSources();
    for (const Family& family : families) {
        SCOPED_TRACE(family.prefix);
        EXPECT_TRUE(used.prefixes.contains(QLatin1String(family.prefix)))
            << "the family is no longer used: drop its row";
        for (const QString& language : TranslationCatalog::languages()) {
            const QJsonObject strings = table(language);
            for (const QString& name : family.names) {
                EXPECT_TRUE(strings.contains(QLatin1String(family.prefix) + name))
                    << family.prefix << name.toStdString() << " in " << language.toStdString();
            }
        }
    }
}

// A switch's description beside the switch reads as the switch's state when it opens with one
// ("Off: …" under a switch that is on): descriptions say what the setting does instead.
TEST(TranslationKeys, NoDescriptionOpensWithASwitchState)
{
    const struct {
        const char* language;
        QStringList states;
    } cases[] = {
        {"fr", {u"Activé"_qs, u"Désactivé"_qs}},     {"en", {u"On"_qs, u"Off"_qs}},
        {"de", {u"An"_qs, u"Aus"_qs, u"Ein"_qs}},    {"it", {u"Attivato"_qs, u"Disattivato"_qs}},
        {"es", {u"Activado"_qs, u"Desactivado"_qs}},
    };
    for (const auto& c : cases) {
        const QJsonObject strings = table(QString::fromLatin1(c.language));
        for (auto it = strings.begin(); it != strings.end(); ++it) {
            if (!it.key().endsWith(u"Description"_qs)) continue;
            for (const QString& state : c.states) {
                // The colon is part of the match, with optional space before it as French writes
                // it. "Activé : ..." fails, while "Activé par défaut" may open a description.
                const QRegularExpression opening(u"^"_qs + state + u"\\s*:"_qs);
                EXPECT_FALSE(opening.match(it.value().toString()).hasMatch())
                    << c.language << " " << it.key().toStdString() << ": " << it.value().toString().toStdString();
            }
        }
    }
}
