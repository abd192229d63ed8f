#include "app/text/spoken_command_rules.h"

#include <algorithm>

namespace parlavox::text {
namespace {

constexpr auto kRuleOptions = QRegularExpression::CaseInsensitiveOption;

// Without Unicode properties "\b" knows only ASCII letters: "pointé" would hold the word
// "point" and "öffnende" would have no boundary before it. So each "\b" of a rule becomes a
// Unicode test: one-sided where the pattern shows which side is a word (a letter follows, or
// a letter precedes), two-sided otherwise ("(?:de|d['’])\b"). The Unicode-properties flag
// would do the same, but makes every rule three to five times slower: PCRE2 then cannot skip
// ahead to the characters a match can start with.
QString withUnicodeWordBoundaries(QStringView pattern)
{
    static const QString wordStart = QStringLiteral(R"((?<![\p{L}\p{N}_]))");
    static const QString wordEnd = QStringLiteral(R"((?![\p{L}\p{N}_]))");
    static const QString boundary = QStringLiteral(
        R"((?:(?<=[\p{L}\p{N}_])(?![\p{L}\p{N}_])|(?<![\p{L}\p{N}_])(?=[\p{L}\p{N}_])))");
    QString out;
    out.reserve(pattern.size() * 2);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'\\' || i + 1 == pattern.size()) {
            out.append(pattern[i]);
            continue;
        }
        if (pattern[i + 1] != u'b') { // another escape, copied whole
            out.append(pattern.sliced(i, 2));
            ++i;
            continue;
        }
        const QStringView next = pattern.sliced(i + 2);
        const bool beforeWord = !next.isEmpty()
            && (next[0].isLetter() || next.startsWith(u"(?:")
                || (next[0] == u'(' && next.size() > 1 && next[1].isLetter()));
        const bool afterLetter = i > 0 && pattern[i - 1].isLetter()
            && !(i > 1 && pattern[i - 2] == u'\\'); // "\s\b" is no letter
        out.append(beforeWord ? wordStart : afterLetter ? wordEnd : boundary);
        ++i;
    }
    return out;
}

// The spaces and marks a spoken form swallows in front of it ("[\.,\s]*", ",?\s*") never give
// anything back: the spoken form after them starts with a letter. Made possessive, a search
// no longer retries each space of the text without it.
QString withPossessiveLead(QString pattern)
{
    for (const QStringView lead : {QStringView(uR"([\.,\s]*)"), QStringView(uR"([\.\s,]*)")}) {
        if (pattern.startsWith(lead)) return pattern.insert(lead.size(), u'+');
    }
    if (pattern.startsWith(uR"(,?\s*)")) return QStringLiteral(R"(,?+\s*+)") + pattern.sliced(5);
    return pattern;
}

SpokenCommandRule rule(SpokenCommand command, QStringView pattern, QStringView label, RuleRefusal refuses = nullptr)
{
    return {command, QRegularExpression(withPossessiveLead(withUnicodeWordBoundaries(pattern)), kRuleOptions),
            label.toString(), refuses};
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// "\s" of a pattern without Unicode properties.
bool isPatternSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The token (maximal run of non-space characters) that ends right before `at`, after the
// whitespace there; empty when no whitespace separates it.
QStringView tokenBefore(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && text[end - 1].isSpace()) --end;
    if (end == at) return {};
    qsizetype begin = end;
    while (begin > 0 && !text[begin - 1].isSpace()) --begin;
    return text.sliced(begin, end - begin);
}

// The token that starts after the whitespace following `at`.
QStringView tokenAfter(QStringView text, qsizetype at)
{
    qsizetype begin = at;
    while (begin < text.size() && text[begin].isSpace()) ++begin;
    qsizetype end = begin;
    while (end < text.size() && !text[end].isSpace()) ++end;
    return text.sliced(begin, end - begin);
}

QStringView withoutLead(QStringView token)
{
    qsizetype i = 0;
    while (i < token.size() && !token[i].isLetterOrNumber()) ++i;
    return token.sliced(i);
}

QStringView withoutTrail(QStringView token)
{
    qsizetype n = token.size();
    while (n > 0 && !token[n - 1].isLetterOrNumber()) --n;
    return token.first(n);
}

// A decimal word between two numbers ("trente-huit virgule cinq", "dos coma cinco") is part
// of the number, not the comma command.
bool refusesDecimalComma(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    const QStringView text = match.text;
    qsizetype wordEnd = match.start;
    while (wordEnd < match.end && text[wordEnd].isLetter()) ++wordEnd;
    if (!profile.isDecimalWord(text.sliced(match.start, wordEnd - match.start))) return false;
    const QStringView before = tokenBefore(text, match.start);
    const QStringView after = tokenAfter(text, match.end);
    if (before.isEmpty() || after.isEmpty()) return false;
    if (withoutTrail(before).size() != before.size()) return false; // "huit, virgule"
    if (withoutLead(after).size() != after.size()) return false;    // "virgule (cinq"
    return profile.isNumberWord(withoutLead(before)) && profile.isNumberWord(withoutTrail(after));
}

// The look-behind "(?<!\b(?:estado|escala)\s+de\s)" of the Spanish comma, which PCRE2 10.42
// cannot compile (its alternatives have no fixed length): checked on each match instead.
bool followsStateOrScale(QStringView text, qsizetype start)
{
    qsizetype i = start;
    if (i < 1 || !isPatternSpace(text[i - 1])) return false;
    --i;
    if (i < 2 || text.sliced(i - 2, 2).compare(u"de", Qt::CaseInsensitive) != 0) return false;
    i -= 2;
    const qsizetype spacesEnd = i;
    while (i > 0 && isPatternSpace(text[i - 1])) --i;
    if (i == spacesEnd || i < 6) return false;
    const QStringView word = text.sliced(i - 6, 6);
    if (word.compare(u"estado", Qt::CaseInsensitive) != 0 && word.compare(u"escala", Qt::CaseInsensitive) != 0) {
        return false;
    }
    i -= 6;
    return i == 0 || !isWordChar(text[i - 1]);
}

bool refusesSpanishComa(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    return followsStateOrScale(match.text, match.start) || refusesDecimalComma(profile, match);
}

// True when a punctuation command ends right before the match, whitespace apart: one that an
// earlier rule already wrote ("?" of "point d'interrogation"), or one still spoken that a
// later rule will write ("point" of "point à la ligne"). Punctuation the engine wrote itself
// does not count: "Douleur. À la ligne médiane" is prose.
bool followsPunctuationCommand(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    qsizetype before = match.start;
    while (before > 0 && match.text[before - 1].isSpace()) --before;
    if (before == 0) return false;
    if (match.written) {
        // The spans do not overlap: in ascending order, their ends ascend too.
        const auto span = std::lower_bound(match.written->cbegin(), match.written->cend(), before,
                                           [](const TextSpan& s, qsizetype at) { return s.end < at; });
        if (span != match.written->cend() && span->end == before) return true;
    }
    // The longest spoken punctuation ("punto interrogativo", look-behinds included) is far
    // shorter than this.
    constexpr qsizetype kReach = 96;
    const QStringView head = match.text.first(before);
    const qsizetype from = std::max<qsizetype>(0, before - kReach);
    for (const SpokenCommandRule& rule : profile.rules()) {
        if (!isPunctuationCommand(rule.command)) continue;
        auto found = rule.pattern.globalMatch(head, from);
        while (found.hasNext()) {
            if (found.next().capturedEnd() == before) return true;
        }
    }
    return false;
}

// The position right after the spoken form: the match without the "," and "." it swallows.
qsizetype spokenFormEnd(const RuleMatch& match)
{
    qsizetype end = match.end;
    while (end > match.start && (match.text[end - 1] == u',' || match.text[end - 1] == u'.')) --end;
    return end;
}

QRegularExpression guardPattern(QStringView pattern)
{
    return QRegularExpression(withUnicodeWordBoundaries(pattern), kRuleOptions);
}

// True when the guard matches right at `at` in the text of the match. That text is valid
// UTF-16 (the rule's search found the match in it): checked again, every match would read the
// rest of the text once more, and a long text would cost the square of its length.
bool guardMatchesAt(const QRegularExpression& guard, const RuleMatch& match, qsizetype at)
{
    return guard
        .match(match.text, at, QRegularExpression::NormalMatch,
               QRegularExpression::AnchorAtOffsetMatchOption | QRegularExpression::DontCheckSubjectStringMatchOption)
        .hasMatch();
}

// A line command followed by a word that makes it prose ("à la ligne axillaire", "a new
// line of") is kept as text, unless a punctuation command comes right before it: "point à la
// ligne des patients" is a full stop, a new line and a sentence that starts with "des".
bool lineCommandInProse(const SpokenCommandProfile& profile, const RuleMatch& match, const QRegularExpression& prose)
{
    return guardMatchesAt(prose, match, spokenFormEnd(match)) && !followsPunctuationCommand(profile, match);
}

bool refusesFrenchLineInProse(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    static const QRegularExpression prose = guardPattern(
        uR"(\s+(?:de|d['’]|du|des|axillaires?|médiane|médio\p{L}*|mamelonnaire|blanche)\b)");
    return lineCommandInProse(profile, match, prose);
}

bool refusesEnglishLineInProse(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    static const QRegularExpression prose = guardPattern(uR"(\s+of\b)");
    return lineCommandInProse(profile, match, prose);
}

bool refusesGermanLineInProse(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    static const QRegularExpression prose = guardPattern(uR"(\s+(?:der|des|von)\b)");
    return lineCommandInProse(profile, match, prose);
}

bool refusesItalianLineInProse(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    static const QRegularExpression prose = guardPattern(uR"(\s+(?:del|della|di)\b)");
    return lineCommandInProse(profile, match, prose);
}

bool refusesSpanishLineInProse(const SpokenCommandProfile& profile, const RuleMatch& match)
{
    static const QRegularExpression prose = guardPattern(uR"(\s+(?:de|del)\b)");
    return lineCommandInProse(profile, match, prose);
}

// The word that ends right before the spoken form (its letters only), past the spaces, commas
// and full stops the match swallowed in front of it.
QStringView wordBeforeSpokenForm(const RuleMatch& match)
{
    qsizetype at = match.start;
    while (at < match.end && (match.text[at] == u'.' || match.text[at] == u',' || match.text[at].isSpace())) ++at;
    qsizetype end = at;
    while (end > 0 && match.text[end - 1].isSpace()) --end;
    qsizetype begin = end;
    while (begin > 0 && match.text[begin - 1].isLetter()) --begin;
    return match.text.sliced(begin, end - begin);
}

bool isAnyOf(QStringView word, std::initializer_list<QStringView> words)
{
    return std::any_of(words.begin(), words.end(),
                       [word](QStringView w) { return word.compare(w, Qt::CaseInsensitive) == 0; });
}

// "deux points" right after a determiner or a preposition is a count, whatever follows it ("un
// gain de deux points en six mois", "avec deux points rouges", "les deux points des
// cicatrices"): no colon is dictated there. Elsewhere, before "de" or "d'" and a noun it is a
// count too ("deux points de suture", "deux points d'entrée"), but before an article ("des",
// "du", "de la") the article begins what follows the colon ("auscultation deux points des râles").
bool refusesFrenchColonAsCount(const SpokenCommandProfile&, const RuleMatch& match)
{
    if (isAnyOf(wordBeforeSpokenForm(match),
                {u"les",  u"des",   u"ces",   u"ses",  u"mes",  u"tes",    u"nos",    u"vos",  u"leurs", u"aux",
                 u"de",   u"à",     u"par",   u"avec", u"sur",  u"sous",   u"entre",  u"pour", u"sans",  u"en",
                 u"dans", u"après", u"avant", u"vers", u"chez", u"contre", u"depuis", u"dès",  u"parmi", u"selon"})) {
        return true;
    }
    static const QRegularExpression article = guardPattern(
        uR"([^\S\r\n]+(?:des|du|de[^\S\r\n]+la)\b|[^\S\r\n]+de[^\S\r\n]+l['’])");
    static const QRegularExpression count = guardPattern(uR"([^\S\r\n]+(?:de\b|d['’]))");
    const qsizetype end = spokenFormEnd(match);
    return !guardMatchesAt(article, match, end) && guardMatchesAt(count, match, end);
}

} // namespace

// Beyond the spoken forms themselves, the patterns hold: "\b" around every spoken form (a
// command matches only as whole words), look-behinds whose alternatives stand at the top level
// (PCRE2 10.42 needs each alternative fixed-length), and on every new-line rule a guard like
// the Italian "a capo" one, so that "à la ligne axillaire" or "a new line of" stay text.
// Guards of prose:
//  - a full-stop or colon word before "de", "di", "del"... is a count or a noun ("deux points
//    de compression", "punto di sutura"), the French colon before an article only inside a
//    noun phrase; a full-stop word after a determiner or a preposition is a noun ("faire le
//    point", "a questo punto", "en punto"), and so is the French colon word ("de deux points
//    en six mois"): no sentence ends with them;
//  - a guard's look-ahead never crosses a line break: a break written by a command ("point
//    à la ligne des ...") ends the phrase;
//  - a line command is a command right after a punctuation command, whatever follows.

QList<SpokenCommandRule> frenchCommandRules()
{
    using C = SpokenCommand;
    return {
        rule(C::openQuote, uR"([\.,\s]*\bguillemet(s)? ouvrante?s?\b[\s,\.]*)", u"guillemets ouvrants"),
        rule(C::closeQuote, uR"([\.,\s]*\bguillemet(s)? fermante?s?\b[\s,\.]*)", u"guillemets fermants"),
        rule(C::closeParenthesis, uR"([\.,\s]*\bferm(e|é)(r|z)?\s+(la|les)\s+parenth[eè]ses?\b[,\.]*)",
             u"fermer la parenthèse"),
        rule(C::openParenthesis,
             uR"([\.,\s]*\b(?:parenthese|parenthèse|ouvrir\s+(la|les)\s+parenth[eè]ses?)\b[\s,\.]*)",
             u"ouvrir la parenthèse"),
        rule(C::semicolon, uR"([\.,\s]*\bpoint[\s-]*virgule\b[,\.]*)", u"point-virgule"),
        rule(C::questionMark, uR"([\.,\s]*\bpoint\s+d['’]interrogation\b[,\.]*)", u"point d'interrogation"),
        rule(C::exclamationMark, uR"([\.,\s]*\bpoint\s+d['’]exclamation\b[,\.]*)", u"point d'exclamation"),
        rule(C::newParagraph, uR"(,?\s*\bnouveau\s+paragraphe\b(,|\.)*)", u"nouveau paragraphe"),
        rule(C::newLine, uR"(,?\s*\b(a|à)\s+la\s+ligne\b(,|\.)*)", u"à la ligne", refusesFrenchLineInProse),
        rule(C::colon, uR"([\.\s,]*\bdeux points\b[\.,]*)", u"deux points", refusesFrenchColonAsCount),
        rule(
            C::fullStop,
            uR"((?<!\ble\s|\bun\s|\bau\s|\bdu\s|\bde\s|\bce\s|\bcet\s|\bchaque\s|\btout\s|\bquel\s|\baucun\s|\bson\s|\bmon\s|\bton\s|\bleur\s|\bnotre\s|\bvotre\s)\bpoint\b(?![^\S\r\n]+(?:de|d['’]|du|des)\b)\.*)",
            u"point"),
        rule(C::comma, uR"(\bvirgule\b,*)", u"virgule", refusesDecimalComma),
    };
}

QList<SpokenCommandRule> englishCommandRules()
{
    using C = SpokenCommand;
    return {
        rule(C::openQuote, uR"([\.,\s]*\b(?:open|begin)\s+quotes?\b[\s,\.]*)", u"open quote"),
        rule(C::closeQuote, uR"([\.,\s]*\b(?:close\s+quotes?|end\s+quote|unquote)\b[,\.]*)", u"close quote"),
        rule(C::closeParenthesis, uR"([\.,\s]*\bclose\s+(?:parenthes[ei]s|paren|bracket)s?\b[,\.]*)",
             u"close parenthesis"),
        rule(C::openParenthesis, uR"([\.,\s]*\bopen\s+(?:parenthes[ei]s|paren|bracket)s?\b[\s,\.]*)",
             u"open parenthesis"),
        rule(C::semicolon, uR"([\.,\s]*\bsemi[\s-]*colon\b[,\.]*)", u"semicolon"),
        rule(C::questionMark, uR"([\.,\s]*\bquestion\s+mark\b[,\.]*)", u"question mark"),
        rule(C::exclamationMark, uR"([\.,\s]*\bexclamation\s+(?:mark|point)\b[,\.]*)", u"exclamation mark"),
        rule(C::newParagraph, uR"(,?\s*\bnew\s+paragraph\b(,|\.)*)", u"new paragraph"),
        rule(C::newLine, uR"(,?\s*\b(?:new\s+line|line\s+break)\b(,|\.)*)", u"new line", refusesEnglishLineInProse),
        // The organ: after a possessive, a side or a shape, before what is found in or done to it.
        // The look-ahead first: the look-behind's many words cost less where "colon" follows.
        rule(
            C::colon,
            uR"([\.,\s]*(?=colon)(?<!\bthe\s|\ba\s|\ban\s|\bsigmoid\s|\btransverse\s|\bascending\s|\bdescending\s|\bproximal\s|\bdistal\s|\bentire\s|\bwhole\s|\bright\s|\bleft\s|\bhis\s|\bher\s|\bits\s|\btheir\s|\byour\s|\bmy\s|\bredundant\s|\bspastic\s|\bdistended\s)\bcolon\b(?!\s+(?:was|is|were|appeared|shows?|showed)|\s+(?:polyps?|polyposis|cancers?|carcinomas?|wall|mucosa|resections?|biops(?:y|ies)|lesions?|mass(?:es)?|tumou?rs?|segments?|diverticul\p{L}*|and|cleansing|prep(?:aration)?|transit|loops?)\b)[,\.]*)",
            u"colon"),
        rule(C::fullStop, uR"(\b(?:full\s+stop|end\s+of\s+sentence)\b\.*)", u"full stop"),
        rule(
            C::fullStop,
            uR"((?<!\bmenstrual\s|\blast\s|\bher\s|\bhis\s|\bthe\s|\ba\s|\bregular\s|\birregular\s)\bperiod\b(?![^\S\r\n]+of\b)\.*)",
            u"period"),
        rule(C::comma, uR"(\bcomma\b,*)", u"comma", refusesDecimalComma),
    };
}

QList<SpokenCommandRule> germanCommandRules()
{
    using C = SpokenCommand;
    return {
        rule(C::openQuote, uR"([\.,\s]*\b(?:anführungszeichen\s+(?:auf|unten)|zitat\s+anfang)\b[\s,\.]*)",
             u"Anführungszeichen auf"),
        rule(C::closeQuote, uR"([\.,\s]*\b(?:anführungszeichen\s+(?:zu|oben)|zitat\s+ende)\b[,\.]*)",
             u"Anführungszeichen zu"),
        rule(C::closeParenthesis, uR"([\.,\s]*\b(?:klammer\s+(?:zu|schließen)|schließende\s+klammer)\b[,\.]*)",
             u"Klammer zu"),
        rule(C::openParenthesis, uR"([\.,\s]*\b(?:klammer\s+(?:auf|öffnen)|öffnende\s+klammer)\b[\s,\.]*)",
             u"Klammer auf"),
        rule(C::semicolon, uR"([\.,\s]*\b(?:semikolon|strichpunkt)\b[,\.]*)", u"Semikolon"),
        rule(C::questionMark, uR"([\.,\s]*\bfragezeichen\b[,\.]*)", u"Fragezeichen"),
        rule(C::exclamationMark, uR"([\.,\s]*\b(?:ausrufezeichen|rufzeichen)\b[,\.]*)", u"Ausrufezeichen"),
        rule(C::newParagraph, uR"(,?\s*\bneuer\s+(?:absatz|abschnitt)\b(,|\.)*)", u"neuer Absatz"),
        rule(C::newLine, uR"(,?\s*\b(?:neue\s+zeile|zeilenumbruch)\b(,|\.)*)", u"neue Zeile", refusesGermanLineInProse),
        rule(C::colon, uR"([\.,\s]*\bdoppelpunkt\b[,\.]*)", u"Doppelpunkt"),
        rule(
            C::fullStop,
            uR"((?<!\bden\s|\bdem\s|\beinen\s|\bdiesen\s|\bder\s|\bein\s|\bjeden\s|\bjedem\s|\bdiesem\s|\bam\s|\bzum\s|\bbeim\s)\bpunkt\b\.*)",
            u"Punkt"),
        rule(C::comma, uR"(\bkomma\b,*)", u"Komma", refusesDecimalComma),
    };
}

QList<SpokenCommandRule> italianCommandRules()
{
    using C = SpokenCommand;
    return {
        rule(C::openQuote, uR"([\.,\s]*\b(?:aprire|apri)\s+virgolette\b[\s,\.]*)", u"aprire virgolette"),
        rule(C::closeQuote, uR"([\.,\s]*\b(?:chiudere|chiudi)\s+virgolette\b[,\.]*)", u"chiudere virgolette"),
        rule(C::closeParenthesis, uR"([\.,\s]*\b(?:(?:chiudere|chiudi)\s+parentesi|parentesi\s+chiusa)\b[,\.]*)",
             u"chiudere parentesi"),
        rule(C::openParenthesis, uR"([\.,\s]*\b(?:(?:aprire|apri)\s+parentesi|parentesi\s+aperta)\b[\s,\.]*)",
             u"aprire parentesi"),
        rule(C::semicolon, uR"([\.,\s]*\bpunto\s+e\s+virgola\b[,\.]*)", u"punto e virgola"),
        rule(C::fullStopNewLine, uR"(,?\s*\bpunto\s+e\s+a\s+capo\b(,|\.)*)", u"punto e a capo"),
        rule(C::questionMark, uR"([\.,\s]*\bpunto\s+(?:interrogativo|di\s+domanda)\b[,\.]*)", u"punto interrogativo"),
        rule(C::exclamationMark, uR"([\.,\s]*\bpunto\s+esclamativo\b[,\.]*)", u"punto esclamativo"),
        rule(C::newParagraph, uR"(,?\s*\bnuovo\s+(?:paragrafo|capoverso)\b(,|\.)*)", u"nuovo paragrafo"),
        rule(C::newLine, uR"(,?\s*\b(?:vai\s+)?(?:a\s+capo|nuova\s+riga)\b(,|\.)*)", u"a capo",
             refusesItalianLineInProse),
        rule(C::colon, uR"([\.,\s]*\bdue\s+punti\b(?![^\S\r\n]+(?:di|della|del)\b)[,\.]*)", u"due punti"),
        rule(
            C::fullStop,
            uR"((?<!\bil\s|\bun\s|\bal\s|\bdel\s|\bnel\s|\bdal\s|\bsul\s|\bquel\s|\bquesto\s|\bche\s|\bogni\s|\bqualche\s|\bnessun\s|\bcerto\s|\bstesso\s|\btale\s|\bdi\s|\bin\s)\bpunto\b(?![^\S\r\n]+(?:di|della|del)\b)\.*)",
            u"punto"),
        rule(C::comma, uR"(\bvirgola\b,*)", u"virgola", refusesDecimalComma),
    };
}

QList<SpokenCommandRule> spanishCommandRules()
{
    using C = SpokenCommand;
    return {
        rule(C::openQuote, uR"([\.,\s]*\b(?:abrir|abre)\s+comillas\b[\s,\.]*)", u"abrir comillas"),
        rule(C::closeQuote, uR"([\.,\s]*\b(?:cerrar|cierra)\s+comillas\b[,\.]*)", u"cerrar comillas"),
        rule(C::closeParenthesis, uR"([\.,\s]*\b(?:cerrar|cierra)\s+par[ée]ntesis\b[,\.]*)", u"cerrar paréntesis"),
        rule(C::openParenthesis, uR"([\.,\s]*\b(?:abrir|abre)\s+par[ée]ntesis\b[\s,\.]*)", u"abrir paréntesis"),
        rule(C::semicolon, uR"([\.,\s]*\bpunto\s+y\s+coma\b[,\.]*)", u"punto y coma"),
        rule(C::fullStopNewParagraph, uR"(,?\s*\bpunto\s+y\s+aparte\b(,|\.)*)", u"punto y aparte"),
        rule(C::fullStop, uR"(\bpunto\s+(?:y\s+seguido|final)\b\.*)", u"punto y seguido"),
        rule(C::questionMark, uR"([\.,\s]*\b(?:signo\s+de\s+)?interrogaci[óo]n\b[,\.]*)", u"signo de interrogación"),
        rule(C::exclamationMark, uR"([\.,\s]*\bsigno\s+de\s+(?:exclamaci[óo]n|admiraci[óo]n)\b[,\.]*)",
             u"signo de exclamación"),
        rule(C::newParagraph, uR"(,?\s*\bnuevo\s+p[áa]rrafo\b(,|\.)*)", u"nuevo párrafo"),
        rule(C::newLine, uR"(,?\s*\bnueva\s+l[íi]nea\b(,|\.)*)", u"nueva línea", refusesSpanishLineInProse),
        rule(C::colon, uR"([\.,\s]*\bdos\s+puntos\b(?![^\S\r\n]+(?:de|del)\b)[,\.]*)", u"dos puntos"),
        rule(
            C::fullStop,
            uR"((?<!\bel\s|\bun\s|\bal\s|\bdel\s|\beste\s|\bese\s|\baquel\s|\bcada\s|\bcierto\s|\bmismo\s|\ben\s|\bsu\s|\bqué\s|\bningún\s|\balgún\s)\bpunto\b(?![^\S\r\n]+(?:de|del|y)\b)\.*)",
            u"punto"),
        rule(
            C::comma,
            uR"((?<!\ben\s|\bel\s|\bla\s|\bdel\s|\bun\s|\buna\s)\bcoma\b(?!\s+(?:profundo|vigil|inducido|hep[áa]tico|barbit[úu]rico)))",
            u"coma", refusesSpanishComa),
    };
}

QList<TextReplacement> frenchWordCorrections()
{
    constexpr auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    const auto entry = [&](QStringView pattern, QStringView replacement) {
        return TextReplacement{QRegularExpression(pattern.toString(), options), replacement.toString()};
    };
    return {
        entry(uR"((?<!\p{L})all?u(?:c|x|s)e?(?!\p{L}))", u"hallux"),
        entry(uR"((?<!\p{L})de la luxe(?!\p{L}))", u"de l'hallux"),
        entry(uR"((?<!\p{L})la luxe(?!\p{L}))", u"l'hallux"),
        entry(uR"((?<!\p{L})flébite(?!\p{L}))", u"phlébite"),
    };
}

} // namespace parlavox::text
