/*
 * Reduces a word to a crude comparison key with suffix rules chosen by language, so that inflected
 * forms can meet at one string. stemmerFor maps a language key to a shared Stemmer that wraps one
 * of the functions below. They keep no changing state and guard their cuts with length checks, so
 * short words stay recognisable. A stem need not be a real word.
 */
#include "app/text/lexicon_stemmer.h"

#include "app/core/text_folding.h"

#include <QRegularExpression>

#include <array>

namespace parlavox::text {
namespace {

QString identityStem(const QString& word)
{
    return word;
}

QString englishStem(const QString& word)
{
    static const QRegularExpression sibilantPlural(QStringLiteral("(?:s|x|z|ch|sh)es$"));
    // Special endings go first: "mass" has to leave before the plain "s" rule, which would also
    // turn "biopsies" into "biopsie" instead of "biopsy".
    if (word.endsWith(u"ss")) return word;
    if (word.size() >= 5 && word.endsWith(u"ies")) return word.chopped(3) + QLatin1Char('y');
    if (word.size() >= 5 && sibilantPlural.match(word).hasMatch()) return word.chopped(2);
    if (word.size() >= 4 && word.endsWith(u's')) return word.chopped(1);
    return word;
}

QString frenchStem(const QString& word)
{
    QString stem = word;
    if (stem.size() >= 4 && stem.endsWith(u"aux")) stem = stem.chopped(3) + QStringLiteral("al");
    if (stem.size() >= 2) {
        if (stem.endsWith(u's'))
            stem.chop(1);
        else if (stem.endsWith(u'x'))
            stem.chop(1);
    }
    // Runs after the plural cut, so "grandes" loses "s", then "e", and meets "grand".
    if (stem.size() >= 2 && stem.endsWith(u'e')) stem.chop(1);
    return stem;
}

QString germanStem(const QString& word)
{
    // Longer endings precede the shorter ones they contain, and at most one is cut. Four letters
    // must remain, so "lebern" loses only "n".
    static const std::array<QStringView, 7> endings{u"ern", u"en", u"er", u"es", u"e", u"n", u"s"};
    for (const QStringView ending : endings) {
        if (word.endsWith(ending) && word.size() - ending.size() >= 4) return word.chopped(ending.size());
    }
    return word;
}

QString italianStem(const QString& word)
{
    if (word.size() < 4) return word;
    const QChar last = word.back();
    if (last != u'a' && last != u'e' && last != u'i' && last != u'o') return word;
    QString stem = word.chopped(1);
    // Drops the "h" that only keeps the consonant hard: "tachicardiche" and "tachicardica" both
    // give "tachicardic".
    if (stem.size() >= 3 && stem.endsWith(u'h')) {
        const QChar before = stem.at(stem.size() - 2);
        if (before == u'c' || before == u'g') stem.chop(1);
    }
    return stem;
}

QString spanishStem(const QString& word)
{
    QString stem = word;
    if (stem.size() >= 5 && stem.endsWith(u"es"))
        stem.chop(2);
    else if (stem.size() >= 4 && stem.endsWith(u's'))
        stem.chop(1);
    if (stem.size() >= 4 && (stem.endsWith(u'o') || stem.endsWith(u'a'))) stem.chop(1);
    return stem;
}

} // namespace

const Stemmer& stemmerFor(QStringView language)
{
    static const std::array<Stemmer, 5> stemmers{
        Stemmer(QStringLiteral("en"), &englishStem), Stemmer(QStringLiteral("fr"), &frenchStem),
        Stemmer(QStringLiteral("de"), &germanStem), Stemmer(QStringLiteral("it"), &italianStem),
        Stemmer(QStringLiteral("es"), &spanishStem)};
    static const Stemmer identity(QString(), &identityStem);
    const QString key = core::languageKey(language);
    for (const Stemmer& stemmer : stemmers) {
        if (stemmer.code() == key) return stemmer;
    }
    return identity;
}

} // namespace parlavox::text
