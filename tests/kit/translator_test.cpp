/*
 * Checks how a key becomes a text: the language is chosen from the locale tag, the entry is looked
 * up with French and then the key itself as fallbacks, a plural form is picked by count, and
 * placeholders are filled last. Most tests use a small catalogue built in memory, so the wording
 * of the shipped files can change without touching them. The final test reads the shipped files
 * through the translator that belongs to a QQmlEngine. Each engine has its own translator, so a
 * locale set for one leaves the others alone.
 */
#include "app/kit/translator.h"

#include <QJsonObject>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace parlavox::kit;

namespace {

// The gaps are deliberate: English lacks onlyFrench and has an empty emptyInEnglish, so that both
// kinds of missing text can be tested against French.
TranslationCatalog sampleCatalog()
{
    QHash<QString, QJsonObject> tables;
    tables.insert(QStringLiteral("fr"),
                  QJsonObject{
                      {QStringLiteral("greeting"), QStringLiteral("Bonjour {name}")},
                      {QStringLiteral("onlyFrench"), QStringLiteral("Seulement en français")},
                      {QStringLiteral("emptyInEnglish"), QStringLiteral("Texte français")},
                      {QStringLiteral("takes"),
                       QJsonObject{{QStringLiteral("one"), QStringLiteral("{count} prise")},
                                   {QStringLiteral("other"), QStringLiteral("{count} prises")}}},
                  });
    tables.insert(QStringLiteral("en"),
                  QJsonObject{
                      {QStringLiteral("greeting"), QStringLiteral("Hello {name}")},
                      {QStringLiteral("emptyInEnglish"), QStringLiteral("")},
                      {QStringLiteral("takes"),
                       QJsonObject{{QStringLiteral("one"), QStringLiteral("{count} take")},
                                   {QStringLiteral("other"), QStringLiteral("{count} takes")}}},
                  });
    return TranslationCatalog(tables);
}

} // namespace

TEST(Translate, PlaceholderRules)
{
    struct Row {
        const char* why;
        QString text;
        QVariantMap named;
        QStringList positional;
        QString expected;
    };
    // Filling is a single pass from left to right. In "{a} {}" the value of a is itself "{}",
    // which is left as inserted, and "p" goes to the placeholder that was in the original text.
    // Whatever has no value stays as written, so a forgotten argument can be seen on screen.
    const Row rows[] = {
        {"two positional placeholders, one argument: only the first is filled", "{} et {}", {}, {"A"}, "A et {}"},
        {"positional left to right", "{}-{}", {}, {"1", "2"}, "1-2"},
        {"surplus positional arguments are ignored", "{}", {}, {"a", "b"}, "a"},
        {"a missing named value stays visible", "Bonjour {name}", {}, {}, "Bonjour {name}"},
        {"named and positional together", "{who}: {}", {{"who", "Dr X"}}, {"ok"}, "Dr X: ok"},
        {"an inserted text is not scanned again", "{a} {}", {{"a", "{}"}}, {"p"}, "{} p"},
        {"an unclosed brace is literal", "prix {", {}, {"x"}, "prix {"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(fillPlaceholders(row.text, row.named, row.positional), row.expected);
    }
}

TEST(Translate, MissingKeysFallBackToFrenchThenToTheKey)
{
    const TranslationCatalog catalog = sampleCatalog();
    Translator translator(catalog);
    // The table is registered as "en", so the region has to be dropped before the lookup.
    translator.setLocaleTag(QStringLiteral("en-GB"));
    EXPECT_EQ(translator.translate(QStringLiteral("greeting"), {{QStringLiteral("name"), QStringLiteral("Ann")}}),
              QStringLiteral("Hello Ann"));
    EXPECT_EQ(translator.translateKey(QStringLiteral("onlyFrench")), QStringLiteral("Seulement en français"));
    // An empty text counts as missing: never an empty label.
    EXPECT_EQ(translator.translateKey(QStringLiteral("emptyInEnglish")), QStringLiteral("Texte français"));
    // A key found in no table is returned as the text, which keeps the label visible and names
    // what is missing.
    EXPECT_EQ(translator.translateKey(QStringLiteral("absent.everywhere")), QStringLiteral("absent.everywhere"));
    // Placeholders are filled even when the key stands in for the text, so "absent {}" with "x"
    // gives "absent x".
    EXPECT_EQ(translator.translate(QStringLiteral("absent {}"), {}, {QStringLiteral("x")}), QStringLiteral("absent x"));
    // A language without a table reads the French one.
    translator.setLocaleTag(QStringLiteral("pt"));
    EXPECT_EQ(translator.translate(QStringLiteral("greeting"), {{QStringLiteral("name"), QStringLiteral("Ana")}}),
              QStringLiteral("Bonjour Ana"));
}

TEST(Translate, PluralCategoriesComeFromIcu)
{
    const TranslationCatalog catalog = sampleCatalog();
    Translator translator(catalog);
    struct Row {
        const char* locale;
        int count;
        const char* expected;
    };
    // Zero tells the languages apart: French takes the "one" form and gives "0 prise", English
    // takes "other" and gives "0 takes". A rule that only compared the count with 1 would fail the
    // first row.
    const Row rows[] = {
        {"fr", 0, "0 prise"}, {"fr", 1, "1 prise"}, {"fr", 2, "2 prises"}, // French: 0 and 1 are "one"
        {"en", 0, "0 takes"}, {"en", 1, "1 take"},  {"en", 3, "3 takes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + std::to_string(row.count));
        translator.setLocaleTag(QLatin1String(row.locale));
        // The one value named count does two jobs: it selects the plural form and fills {count}
        // inside it.
        EXPECT_EQ(translator.translate(QStringLiteral("takes"), {{QStringLiteral("count"), row.count}}),
                  QLatin1String(row.expected));
    }
}

TEST(Translate, LanguageCodeMapsDeprecatedSubtags)
{
    struct Row {
        const char* tag;
        const char* code;
    };
    // The subtag is cut at a hyphen or an underscore before old codes are replaced, so "kzj-Latn"
    // becomes "kzj" and then "dtp". Current codes such as "he", and unknown ones such as "xyz",
    // pass through unchanged.
    const Row rows[] = {{"iw", "he"},   {"in", "id"},    {"ji", "yi"},       {"mo", "ro"},
                        {"yuu", "yug"}, {"fr-FR", "fr"}, {"de_CH", "de"},    {"en", "en"},
                        {"he", "he"},   {"xyz", "xyz"},  {"kzj-Latn", "dtp"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(languageSubtagOf(QLatin1String(row.tag)), QLatin1String(row.code));
    }
    QQmlEngine engine;
    Translator::forEngine(&engine)->setLocaleTag(QStringLiteral("iw"));
    // The locale was set through the translator from forEngine, so reading it back by engine shows
    // that both reach the same object.
    EXPECT_EQ(currentLanguageCode(&engine), QStringLiteral("he"));
    // Each engine has its own locale.
    QQmlEngine other;
    // This engine's locale has not been set, so the code read is the default, French.
    EXPECT_EQ(currentLanguageCode(&other), QStringLiteral("fr"));
}

TEST(Translate, TheShippedFilesAreLoaded)
{
    QQmlEngine engine;
    Translator* translator = Translator::forEngine(&engine);
    // No locale has been set yet, so this also checks that the shipped French table is the one
    // used at the start.
    EXPECT_EQ(translator->translateKey(QStringLiteral("app.error.unknown")),
              QStringLiteral("Une erreur inattendue s'est produite."));
    translator->setLocaleTag(QStringLiteral("de-DE"));
    EXPECT_EQ(translator->translate(QStringLiteral("errorTranscriptionLoopedDescription"),
                                    {{QStringLiteral("seconds"), QStringLiteral("12")}}),
              QStringLiteral("Eine Schleife von 12 s wurde aus der Transkription entfernt."));
}
