/*
 * Rewrites a word, by a fixed sequence of spelling rules per language, into a key in which
 * different spellings of a sound can meet. phoneticEncoderFor() picks the language's function;
 * that function lower-cases the word, keeps its letters, then runs the helpers over one string,
 * each rule reading what the earlier ones left. Capitals and digits written by the rules stand for
 * sounds, and the lower-case patterns do not match them. Rule order is therefore part of the
 * result, and a changed rule can make new keys differ from stored ones.
 */
#include "app/text/phonetic_encoder.h"

#include "app/text/text_folding.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace parlavox::text {

namespace {

using Literal = std::pair<const char16_t*, const char16_t*>;

// Replaces every occurrence of `from`, left to right without overlap, by `to`. The text is
// only rebuilt when `from` occurs in it.
void replaceLiteral(QString& s, QStringView from, QStringView to)
{
    qsizetype at = QStringView(s).indexOf(from);
    if (at < 0) return;
    QString out;
    out.reserve(s.size() + to.size());
    qsizetype copied = 0;
    while (at >= 0) {
        out += QStringView(s).sliced(copied, at - copied);
        out += to;
        copied = at + from.size();
        // The search resumes in the unchanged source, past the match, so text written by `to` is
        // not matched again. `from` must not be empty, or the loop would never advance.
        at = QStringView(s).indexOf(from, copied);
    }
    out += QStringView(s).sliced(copied);
    s = std::move(out);
}

void literals(QString& s, std::initializer_list<Literal> rules)
{
    // Each rule runs over the whole word before the next starts, so a longer group must be listed
    // before a shorter one it contains.
    for (const auto& [from, to] : rules) replaceLiteral(s, from, to);
}

// Writes `prefix` in place of every `lead` that one of `followers` comes right after, keeping
// that character: the pattern "lead([followers])" with prefix + group, left to right.
void prefixBefore(QString& s, QStringView lead, QStringView followers, QStringView prefix)
{
    const qsizetype n = s.size();
    const qsizetype length = lead.size();
    qsizetype at = QStringView(s).indexOf(lead);
    if (at < 0) return;
    QString out;
    qsizetype copied = 0;
    while (at >= 0 && at + length < n) {
        if (!followers.contains(s[at + length])) {
            // Moves on by one character only, so that a lead starting inside the failed one is
            // still found.
            at = QStringView(s).indexOf(lead, at + 1);
            continue;
        }
        if (out.isNull()) out.reserve(n + prefix.size());
        out += QStringView(s).sliced(copied, at - copied);
        out += prefix;
        out += s[at + length];
        copied = at + length + 1;
        at = QStringView(s).indexOf(lead, copied);
    }
    if (out.isNull()) return;
    out += QStringView(s).sliced(copied);
    s = std::move(out);
}

// Writes `by` in place of every match of "(alternatives...)(?![blockers])", left to right: at
// each place the first alternative found there that no blocker follows.
void replaceUnlessFollowed(QString& s, std::initializer_list<QStringView> alternatives, QStringView blockers,
                           QStringView by)
{
    const QStringView view(s);
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < view.size()) {
        qsizetype matched = 0;
        for (const QStringView alternative : alternatives) {
            const qsizetype end = i + alternative.size();
            // A blocked alternative does not end the attempt: a later one in the list may still
            // match at this place.
            if (view.sliced(i).startsWith(alternative) && (end == view.size() || !blockers.contains(view[end]))) {
                matched = alternative.size();
                break;
            }
        }
        if (matched == 0) {
            ++i;
            continue;
        }
        if (out.isNull()) out.reserve(view.size());
        out += view.sliced(copied, i - copied);
        out += by;
        i += matched;
        copied = i;
    }
    if (out.isNull()) return;
    out += view.sliced(copied);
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
        const qsizetype len = view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView c = view.sliced(i, len);
        out += c;
        // Skips one twin of the character just written and no more: "ll" gives "l", but "aaa"
        // gives "aa".
        i += (i + 2 * len <= view.size() && view.sliced(i + len, len) == c) ? 2 * len : len;
    }
    s = std::move(out);
}

// Keeps only the letters (Unicode category L, a surrogate pair counted as one character).
QString lettersOnly(const QString& s)
{
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            if (QChar::isLetter(QChar::surrogateToUcs4(s[i], s[i + 1]))) out += QStringView(s).sliced(i, 2);
            i += 2;
            continue;
        }
        // An unpaired surrogate is dropped, and so are combining marks, which are not letters: an
        // "e" with a separate accent keeps only the "e".
        if (!s[i].isSurrogate() && s[i].isLetter()) out += s[i];
        ++i;
    }
    return out;
}

// Lower-cases and keeps only Unicode letters.
QString lowerLetters(const QString& word)
{
    return lettersOnly(word.toLower());
}

bool isVowel(QChar c)
{
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
}

// Spellings meet step by step: "knight" loses its k, then its "gh", and "nite" its final e, so
// both give "nit".
QString encodeEnglish(const QString& word)
{
    QString s = lettersOnly(foldLower(word));
    if (s.isEmpty()) return s;
    // A silent first letter: "kn", "gn", "pn", "ps", "wr".
    if (s.size() >= 2) {
        const QChar first = s[0];
        const QChar second = s[1];
        if (((first == u'k' || first == u'g' || first == u'p') && second == u'n') || (first == u'p' && second == u's')
            || (first == u'w' && second == u'r'))
            s.remove(0, 1);
    }
    literals(s,
             {{u"tch", u"C"},
              {u"ch", u"k"},
              {u"sh", u"S"},
              {u"ph", u"f"},
              {u"th", u"0"},
              {u"wh", u"w"},
              {u"gh", u""},
              {u"ck", u"k"},
              {u"dg", u"j"},
              {u"qu", u"kw"},
              {u"q", u"k"},
              {u"x", u"ks"},
              {u"ae", u"e"},
              {u"oe", u"e"}});
    prefixBefore(s, u"c", u"eiy", u"s");
    literals(s, {{u"c", u"k"}, {u"z", u"s"}, {u"y", u"i"}, {u"h", u""}});
    // The length is that of the rewritten word: "like" loses its e, but "ache" is down to "ake" by
    // now and keeps it.
    if (s.size() >= 4 && s.endsWith(u'e') && !isVowel(s[s.size() - 2])) s.chop(1);
    bool firstVowel = true;
    // The first vowel keeps its letter and later ones become A: "banana" gives "banAnA".
    // Neighbouring A's then merge below, so "radio" gives "radA".
    for (QChar& c : s) {
        if (!isVowel(c)) continue;
        if (!firstVowel) c = u'A';
        firstVowel = false;
    }
    collapseDoubles(s);
    return s;
}

QString encodeFrench(const QString& word)
{
    QString s = lowerLetters(word);
    if (s.isEmpty()) return s;
    literals(s, {{u"ç", u"s"}, {u"œ", u"e"}, {u"æ", u"e"}});
    // At most one ending is cut, while the word still has its own spelling: "grandes" and "grande"
    // both leave "grand", and "grand" leaves "gran". Accents are still present, so a final "é" is
    // kept.
    if (s.size() >= 4) {
        if (s.endsWith(u"es"))
            s.chop(2);
        else if (s.endsWith(u'e'))
            s.chop(1);
        else if (QStringView(u"stdxzpg").contains(s.back()))
            s.chop(1);
    }
    literals(s, {{u"ph", u"f"}, {u"th", u"t"}, {u"ch", u"C"}, {u"gn", u"N"}});
    constexpr QStringView frontVowels = u"eiyéèêëîï";
    prefixBefore(s, u"sc", frontVowels, u"s");
    literals(s, {{u"qu", u"k"}, {u"q", u"k"}, {u"x", u"ks"}});
    // G shields a hard g from the g-to-j rule below and is turned back after it: "guide" gives
    // "gid", "girafe" gives "jiraf".
    prefixBefore(s, u"gu", frontVowels, u"G");
    prefixBefore(s, u"c", frontVowels, u"s");
    literals(s, {{u"c", u"k"}});
    prefixBefore(s, u"g", frontVowels, u"j");
    literals(s, {{u"G", u"g"}});
    // Has to come before the nasal rules, which would consume the "on" it looks for: "nation"
    // becomes "nasion", then "nasi2".
    literals(s, {{u"tion", u"sion"}, {u"tien", u"sien"}});
    literals(s, {{u"y", u"i"}});
    // Waits until the front-vowel tests are over, since those list accented letters, and precedes
    // the vowel groups, which are spelled without accents.
    s = foldAccents(s);
    // "eau" goes before "au" and "oeu" before "eu"; otherwise a stray e or o would stay behind.
    literals(s,
             {{u"eau", u"o"},
              {u"au", u"o"},
              {u"oeu", u"e"},
              {u"eu", u"e"},
              {u"ou", u"u"},
              {u"oi", u"wa"},
              {u"ai", u"e"},
              {u"ei", u"e"}});
    // Nasal vowels, unless a vowel, m or n follows.
    constexpr QStringView notNasal = u"aeioumn";
    // The digits keep nasal vowels apart from plain ones: "bon" gives "b2", while in "bonne" the
    // second n blocks the rule and the key is "bon".
    replaceUnlessFollowed(s, {u"ain", u"ein", u"in", u"im"}, notNasal, u"1");
    replaceUnlessFollowed(s, {u"on", u"om"}, notNasal, u"2");
    replaceUnlessFollowed(s, {u"an", u"am", u"en", u"em"}, notNasal, u"3");
    // h goes only after the nasal rules, where it still separates the n from a vowel: "bonheur"
    // gives "b2er".
    literals(s, {{u"h", u""}});
    collapseDoubles(s);
    return s;
}

QString encodeGerman(const QString& word)
{
    QString s = lowerLetters(word);
    if (s.isEmpty()) return s;
    literals(s,
             {{u"ß", u"s"},
              {u"äu", u"oi"},
              {u"eu", u"oi"},
              {u"ie", u"i"},
              {u"ei", u"ai"},
              {u"sch", u"S"},
              {u"chs", u"ks"},
              {u"ch", u"X"},
              {u"ck", u"k"},
              {u"ph", u"f"},
              {u"th", u"t"},
              {u"dt", u"t"},
              {u"tz", u"ts"},
              {u"qu", u"kv"}});
    if (s.startsWith(u"sp") || s.startsWith(u"st")) s[0] = u'S';
    // v must turn into f before w turns into v, or w would end as f as well.
    literals(s, {{u"v", u"f"}, {u"w", u"v"}, {u"z", u"ts"}});
    prefixBefore(s, u"c", u"eiäy", u"ts");
    literals(s, {{u"c", u"k"}, {u"x", u"ks"}, {u"y", u"i"}, {u"j", u"i"}, {u"h", u""}});
    s = foldAccents(s);
    // The word can be empty by now, as "h" alone is. A final voiced stop is written unvoiced, so
    // "Rad" and "Rat" share "rat".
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
    if (s.isEmpty()) return s;
    // Doubles go first so that the rules below see a single letter: "faccia" becomes "facia", then
    // "faCa".
    collapseDoubles(s);
    literals(s, {{u"gli", u"L"}, {u"gn", u"N"}, {u"ph", u"f"}, {u"th", u"t"}, {u"ch", u"k"}, {u"gh", u"g"}});
    constexpr QStringView backVowels = u"aouàòù";
    constexpr QStringView frontVowels = u"eiéè";
    // Drops the i along with "sc", so it must run before the "sc" and "ci" rules, which would
    // match parts of it: "sciarpa" becomes "Sarpa".
    prefixBefore(s, u"sci", backVowels, u"S");
    prefixBefore(s, u"sc", frontVowels, u"S");
    prefixBefore(s, u"ci", backVowels, u"C");
    prefixBefore(s, u"c", frontVowels, u"C");
    prefixBefore(s, u"gi", backVowels, u"J");
    prefixBefore(s, u"g", frontVowels, u"J");
    literals(s,
             {{u"c", u"k"},
              {u"qu", u"kw"},
              {u"q", u"k"},
              {u"z", u"ts"},
              {u"x", u"ks"},
              {u"j", u"i"},
              {u"y", u"i"},
              {u"w", u"v"},
              {u"h", u""}});
    s = foldAccents(s);
    // The rules can create new doubles, such as the two k's from "cq", hence a second pass.
    collapseDoubles(s);
    return s;
}

QString encodeSpanish(const QString& word)
{
    QString s = lowerLetters(word);
    if (s.isEmpty()) return s;
    // ñ gets its own code before accents are folded, which keeps it apart from n.
    literals(s, {{u"ñ", u"N"}, {u"gü", u"gw"}, {u"ch", u"C"}, {u"ph", u"f"}, {u"qu", u"k"}, {u"y", u"i"}});
    constexpr QStringView frontVowels = u"eiéí";
    prefixBefore(s, u"gu", frontVowels, u"G");
    prefixBefore(s, u"g", frontVowels, u"j");
    literals(s, {{u"G", u"g"}, {u"z", u"s"}});
    // z and a soft c both end as s, and the remaining c as k: "caza" and "casa" share "kasa".
    prefixBefore(s, u"c", frontVowels, u"s");
    literals(s, {{u"c", u"k"}, {u"v", u"b"}, {u"w", u"b"}, {u"x", u"ks"}, {u"h", u""}});
    s = foldAccents(s);
    collapseDoubles(s);
    return s;
}

} // namespace

const PhoneticEncoder* phoneticEncoderFor(QStringView language)
{
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // pointer returned below.
    static const std::array<PhoneticEncoder, 5> registry{{
        {QStringLiteral("fr"), &encodeFrench},
        {QStringLiteral("en"), &encodeEnglish},
        {QStringLiteral("de"), &encodeGerman},
        {QStringLiteral("es"), &encodeSpanish},
        {QStringLiteral("it"), &encodeItalian},
    }};
    const QString key = languageKey(language);
    for (const PhoneticEncoder& encoder : registry)
        if (encoder.code() == key) return &encoder;
    return nullptr;
}

} // namespace parlavox::text
