#include "app/text/phonetic_encoder.h"

#include "app/core/text_folding.h"

#include <QRegularExpression>

#include <array>
#include <initializer_list>
#include <utility>

namespace parlavox::text {

namespace {

using Literal = std::pair<const char16_t*, const char16_t*>;

void literals(QString& s, std::initializer_list<Literal> rules)
{
    for (const auto& [from, to] : rules)
        s.replace(QStringView(from).toString(), QStringView(to).toString());
}

// Replaces every match by prefix + the expression's single group, inserted literally.
void prefixGroup(QString& s, const QRegularExpression& re, QStringView prefix)
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    if (!it.hasNext())
        return;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(s).sliced(last, m.capturedStart() - last);
        out += prefix;
        out += m.capturedView(1);
        last = m.capturedEnd();
    }
    out += QStringView(s).sliced(last);
    s = std::move(out);
}

// Replaces every match by a fixed text.
void replaceAll(QString& s, const QRegularExpression& re, QStringView by)
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    if (!it.hasNext())
        return;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(s).sliced(last, m.capturedStart() - last);
        out += by;
        last = m.capturedEnd();
    }
    out += QStringView(s).sliced(last);
    s = std::move(out);
}

// Two equal adjacent characters become one, left to right without overlap; a character
// outside the basic plane (a surrogate pair) counts as one.
void collapseDoubles(QString& s)
{
    QString out;
    out.reserve(s.size());
    const QStringView view(s);
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype len =
            view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView c = view.sliced(i, len);
        out += c;
        i += (i + 2 * len <= view.size() && view.sliced(i + len, len) == c) ? 2 * len : len;
    }
    s = std::move(out);
}

// Lower-cases and keeps only Unicode letters.
QString lowerLetters(const QString& word)
{
    static const QRegularExpression notLetter(QStringLiteral("[^\\p{L}]"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QString s = word.toLower();
    replaceAll(s, notLetter, {});
    return s;
}

bool isVowel(QChar c)
{
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
}

QString encodeEnglish(const QString& word)
{
    QString s = core::foldLower(word);
    static const QRegularExpression notLetter(QStringLiteral("[^\\p{L}]"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    replaceAll(s, notLetter, {});
    if (s.isEmpty())
        return s;
    static const QRegularExpression silent(QStringLiteral("^(?:[kgp](?=n)|p(?=s)|w(?=r))"));
    const QRegularExpressionMatch m = silent.match(s);
    if (m.hasMatch())
        s.remove(m.capturedStart(), m.capturedLength());
    if (s.isEmpty())
        return s;
    literals(s, {{u"tch", u"C"}, {u"ch", u"k"}, {u"sh", u"S"}, {u"ph", u"f"}, {u"th", u"0"},
                 {u"wh", u"w"}, {u"gh", u""}, {u"ck", u"k"}, {u"dg", u"j"}, {u"qu", u"kw"},
                 {u"q", u"k"}, {u"x", u"ks"}, {u"ae", u"e"}, {u"oe", u"e"}});
    static const QRegularExpression softC(QStringLiteral("c([eiy])"));
    prefixGroup(s, softC, u"s");
    literals(s, {{u"c", u"k"}, {u"z", u"s"}, {u"y", u"i"}, {u"h", u""}});
    if (s.size() >= 4 && s.endsWith(u'e') && !isVowel(s[s.size() - 2]))
        s.chop(1);
    bool firstVowel = true;
    for (QChar& c : s) {
        if (!isVowel(c))
            continue;
        if (!firstVowel)
            c = u'A';
        firstVowel = false;
    }
    collapseDoubles(s);
    return s;
}

QString encodeFrench(const QString& word)
{
    QString s = lowerLetters(word);
    if (s.isEmpty())
        return s;
    literals(s, {{u"ç", u"s"}, {u"œ", u"e"}, {u"æ", u"e"}});
    if (s.size() >= 4) {
        if (s.endsWith(u"es"))
            s.chop(2);
        else if (s.endsWith(u'e'))
            s.chop(1);
        else if (QStringView(u"stdxzpg").contains(s.back()))
            s.chop(1);
    }
    literals(s, {{u"ph", u"f"}, {u"th", u"t"}, {u"ch", u"C"}, {u"gn", u"N"}});
    static const QRegularExpression sc(QStringLiteral("sc([eiyéèêëîï])"));
    prefixGroup(s, sc, u"s");
    literals(s, {{u"qu", u"k"}, {u"q", u"k"}, {u"x", u"ks"}});
    static const QRegularExpression gu(QStringLiteral("gu([eiyéèêëîï])"));
    prefixGroup(s, gu, u"G");
    static const QRegularExpression c(QStringLiteral("c([eiyéèêëîï])"));
    prefixGroup(s, c, u"s");
    literals(s, {{u"c", u"k"}});
    static const QRegularExpression g(QStringLiteral("g([eiyéèêëîï])"));
    prefixGroup(s, g, u"j");
    literals(s, {{u"G", u"g"}});
    static const QRegularExpression ti(QStringLiteral("ti(on|en)"));
    prefixGroup(s, ti, u"si");
    literals(s, {{u"y", u"i"}});
    s = core::foldAccents(s);
    literals(s, {{u"eau", u"o"}, {u"au", u"o"}, {u"oeu", u"e"}, {u"eu", u"e"}, {u"ou", u"u"},
                 {u"oi", u"wa"}, {u"ai", u"e"}, {u"ei", u"e"}});
    static const QRegularExpression nasalI(QStringLiteral("(ain|ein|in|im)(?![aeioumn])"));
    replaceAll(s, nasalI, u"1");
    static const QRegularExpression nasalO(QStringLiteral("(on|om)(?![aeioumn])"));
    replaceAll(s, nasalO, u"2");
    static const QRegularExpression nasalA(QStringLiteral("(an|am|en|em)(?![aeioumn])"));
    replaceAll(s, nasalA, u"3");
    literals(s, {{u"h", u""}});
    collapseDoubles(s);
    return s;
}

QString encodeGerman(const QString& word)
{
    QString s = lowerLetters(word);
    if (s.isEmpty())
        return s;
    literals(s, {{u"ß", u"s"}, {u"äu", u"oi"}, {u"eu", u"oi"}, {u"ie", u"i"}, {u"ei", u"ai"},
                 {u"sch", u"S"}, {u"chs", u"ks"}, {u"ch", u"X"}, {u"ck", u"k"}, {u"ph", u"f"},
                 {u"th", u"t"}, {u"dt", u"t"}, {u"tz", u"ts"}, {u"qu", u"kv"}});
    if (s.startsWith(u"sp") || s.startsWith(u"st"))
        s[0] = u'S';
    literals(s, {{u"v", u"f"}, {u"w", u"v"}, {u"z", u"ts"}});
    static const QRegularExpression c(QStringLiteral("c([eiäy])"));
    prefixGroup(s, c, u"ts");
    literals(s, {{u"c", u"k"}, {u"x", u"ks"}, {u"y", u"i"}, {u"j", u"i"}, {u"h", u""}});
    s = core::foldAccents(s);
    if (!s.isEmpty()) {
        QChar& last = s[s.size() - 1];
        if (last == u'd')
            last = u't';
        else if (last == u'b')
            last = u'p';
        else if (last == u'g')
            last = u'k';
    }
    collapseDoubles(s);
    return s;
}

QString encodeItalian(const QString& word)
{
    QString s = lowerLetters(word);
    if (s.isEmpty())
        return s;
    collapseDoubles(s);
    literals(s, {{u"gli", u"L"}, {u"gn", u"N"}, {u"ph", u"f"}, {u"th", u"t"}, {u"ch", u"k"},
                 {u"gh", u"g"}});
    static const QRegularExpression sci(QStringLiteral("sci([aouàòù])"));
    prefixGroup(s, sci, u"S");
    static const QRegularExpression sc(QStringLiteral("sc([eiéè])"));
    prefixGroup(s, sc, u"S");
    static const QRegularExpression ci(QStringLiteral("ci([aouàòù])"));
    prefixGroup(s, ci, u"C");
    static const QRegularExpression c(QStringLiteral("c([eiéè])"));
    prefixGroup(s, c, u"C");
    static const QRegularExpression gi(QStringLiteral("gi([aouàòù])"));
    prefixGroup(s, gi, u"J");
    static const QRegularExpression g(QStringLiteral("g([eiéè])"));
    prefixGroup(s, g, u"J");
    literals(s, {{u"c", u"k"}, {u"qu", u"kw"}, {u"q", u"k"}, {u"z", u"ts"}, {u"x", u"ks"},
                 {u"j", u"i"}, {u"y", u"i"}, {u"w", u"v"}, {u"h", u""}});
    s = core::foldAccents(s);
    collapseDoubles(s);
    return s;
}

QString encodeSpanish(const QString& word)
{
    QString s = lowerLetters(word);
    if (s.isEmpty())
        return s;
    literals(s, {{u"ñ", u"N"}, {u"gü", u"gw"}, {u"ch", u"C"}, {u"ph", u"f"}, {u"qu", u"k"},
                 {u"y", u"i"}});
    static const QRegularExpression gu(QStringLiteral("gu([eiéí])"));
    prefixGroup(s, gu, u"G");
    static const QRegularExpression g(QStringLiteral("g([eiéí])"));
    prefixGroup(s, g, u"j");
    literals(s, {{u"G", u"g"}, {u"z", u"s"}});
    static const QRegularExpression c(QStringLiteral("c([eiéí])"));
    prefixGroup(s, c, u"s");
    literals(s, {{u"c", u"k"}, {u"v", u"b"}, {u"w", u"b"}, {u"x", u"ks"}, {u"h", u""}});
    s = core::foldAccents(s);
    collapseDoubles(s);
    return s;
}

} // namespace

const PhoneticEncoder* phoneticEncoderFor(QStringView language)
{
    static const std::array<PhoneticEncoder, 5> registry{{
        {QStringLiteral("fr"), &encodeFrench},
        {QStringLiteral("en"), &encodeEnglish},
        {QStringLiteral("de"), &encodeGerman},
        {QStringLiteral("es"), &encodeSpanish},
        {QStringLiteral("it"), &encodeItalian},
    }};
    const QString key = core::languageKey(language);
    for (const PhoneticEncoder& encoder : registry)
        if (encoder.code() == key)
            return &encoder;
    return nullptr;
}

} // namespace parlavox::text
