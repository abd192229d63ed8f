#include "app/text/spoken_command_stage.h"

#include "app/text/literal_replace.h"
#include "app/text/spoken_command.h"
#include "app/text/spoken_command_profile.h"

namespace parlavox::text {
namespace {

constexpr auto kCaseInsensitive = QRegularExpression::CaseInsensitiveOption;

// "\s" of a pattern without Unicode properties.
bool isPatternSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool isOpeningMark(QChar c)
{
    return c == u'¿' || c == u'¡';
}

bool isHyphen(QChar c)
{
    return c == u'-' || c == u'\u2010' || c == u'\u2011';
}

// True when the spoken form is one part of a hyphenated word ("Erb-Punkt", "colon-rectum"):
// a hyphen joins its first letter to a word before it, or its last letter to a word after it.
bool inHyphenatedCompound(QStringView text, qsizetype start, qsizetype end)
{
    if (start >= 2 && text[start].isLetter() && isHyphen(text[start - 1]) && text[start - 2].isLetterOrNumber())
        return true;
    return end >= 1 && end + 1 < text.size() && text[end - 1].isLetter() && isHyphen(text[end])
        && text[end + 1].isLetterOrNumber();
}

// What each clean-up pattern needs in a line to change it: a line without it is left as it
// is, without running the pattern (a replacement by the same text is no change).
bool markAfterSpace(QStringView line, QChar mark)
{
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line[i] == mark && isPatternSpace(line[i - 1])) return true;
    }
    return false;
}

// "\.\s+\.": two full stops with whitespace between them.
bool hasSpacedFullStops(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u'.') continue;
        qsizetype j = i + 1;
        while (j < line.size() && isPatternSpace(line[j])) ++j;
        if (j > i + 1 && j < line.size() && line[j] == u'.') return true;
    }
    return false;
}

bool mayTightenFullStop(QStringView line)
{
    return markAfterSpace(line, u'.');
}

bool mayTightenComma(QStringView line)
{
    return markAfterSpace(line, u',');
}

bool hasParenthesis(QStringView line)
{
    return line.contains(u'(');
}

bool hasRepeatedComma(QStringView line)
{
    return line.contains(u",,");
}

// A run of `first`, optional whitespace, then `second` ("," then "." or the reverse).
bool markThenMark(QStringView line, QChar first, QChar second)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != first) continue;
        qsizetype j = i + 1;
        while (j < line.size() && line[j] == first) ++j;
        while (j < line.size() && isPatternSpace(line[j])) ++j;
        if (j < line.size() && line[j] == second) return true;
    }
    return false;
}

bool hasCommaThenFullStop(QStringView line)
{
    return markThenMark(line, u',', u'.');
}

bool hasFullStopThenComma(QStringView line)
{
    return markThenMark(line, u'.', u',');
}

bool startsWithSpaceOrFullStop(QStringView line)
{
    return !line.isEmpty() && (isPatternSpace(line.front()) || line.front() == u'.');
}

bool hasDoubleSpace(QStringView line)
{
    return line.contains(u"  ");
}

} // namespace

SpokenCommandStage::SpokenCommandStage()
    : cleanup_{
          {QRegularExpression(QStringLiteral(R"(\.\s+\.)"), kCaseInsensitive), QStringLiteral("."), hasSpacedFullStops},
          {QRegularExpression(QStringLiteral(R"(\s+\.)"), kCaseInsensitive), QStringLiteral("."), mayTightenFullStop},
          {QRegularExpression(QStringLiteral(R"(\(\s*)"), kCaseInsensitive), QStringLiteral("("), hasParenthesis},
          {QRegularExpression(QStringLiteral(R"(\s*\()"), kCaseInsensitive), QStringLiteral(" ("), hasParenthesis},
          {QRegularExpression(QStringLiteral(R"(\s+,)"), kCaseInsensitive), QStringLiteral(","), mayTightenComma},
          {QRegularExpression(QStringLiteral(R"(,+)"), kCaseInsensitive), QStringLiteral(","), hasRepeatedComma},
          {QRegularExpression(QStringLiteral(R"(,+\s*\.+)"), kCaseInsensitive), QStringLiteral("."), hasCommaThenFullStop},
          {QRegularExpression(QStringLiteral(R"(\.+\s*,+)"), kCaseInsensitive), QStringLiteral("."), hasFullStopThenComma},
          {QRegularExpression(QStringLiteral(R"(^[\s\.]+)"), kCaseInsensitive), QString(), startsWithSpaceOrFullStop},
          {QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "), hasDoubleSpace},
      }
    , capitalisation_(QStringLiteral(R"((^\s*|[.!?]\s+)(.))"))
    // Spanish: an opening mark where a sentence starts does not take the capital ("¿Qué").
    , capitalisationPastMarks_(QStringLiteral(R"((^\s*|[.!?]\s+)([¿¡]*)(.))"))
{}

QString SpokenCommandStage::process(const QString& text, QStringView language)
{
    const SpokenCommandProfile& profile = spokenCommandProfileFor(language);
    const QString replaced = applyRules(text, profile);
    QStringList lines = replaced.split(u'\n');
    for (auto& line : lines) line = cleanLine(line, profile);
    return joinLines(lines);
}

QString SpokenCommandStage::applyRules(const QString& text, const SpokenCommandProfile& profile)
{
    QString out = text;
    QList<TextSpan> written; // where the rules so far wrote punctuation, in ascending order
    // Checked as UTF-16 once rather than by every rule's search: what the rules write is
    // valid, and they cut the text only between whole characters.
    const auto checking = text.isValidUtf16() ? QRegularExpression::DontCheckSubjectStringMatchOption
                                              : QRegularExpression::NoMatchOption;
    for (const auto& rule : profile.rules()) {
        const QString output = profile.outputFor(rule.command);
        auto matches = rule.pattern.globalMatch(out, 0, QRegularExpression::NormalMatch, checking);
        if (!matches.hasNext()) continue;
        QString next;
        QList<TextSpan> nextWritten;
        qsizetype copied = 0;
        qsizetype w = 0; // the first span of `written` not yet carried over
        bool changed = false;
        while (matches.hasNext()) {
            const auto found = matches.next();
            const RuleMatch match{out, found.capturedStart(), found.capturedEnd(), &written};
            if (inHyphenatedCompound(out, match.start, match.end)) continue;
            if (rule.refuses && rule.refuses(profile, match)) continue;
            if (!changed) {
                next.reserve(out.size() + output.size());
                changed = true;
            }
            // Spans before the match move with the text; spans the match swallows are gone.
            const qsizetype shift = next.size() - copied;
            for (; w < written.size() && written[w].end <= match.start; ++w) {
                if (written[w].start >= copied) nextWritten.append({written[w].start + shift, written[w].end + shift});
            }
            while (w < written.size() && written[w].start < match.end) ++w;
            next.append(QStringView(out).mid(copied, match.start - copied));
            if (isPunctuationCommand(rule.command)) nextWritten.append({next.size(), next.size() + output.size()});
            next.append(output);
            copied = match.end;
        }
        if (!changed) continue;
        const qsizetype shift = next.size() - copied;
        for (; w < written.size(); ++w) {
            if (written[w].start >= copied) nextWritten.append({written[w].start + shift, written[w].end + shift});
        }
        next.append(QStringView(out).mid(copied));
        out = std::move(next);
        written = std::move(nextWritten);
    }
    return out;
}

QString SpokenCommandStage::cleanLine(const QString& line, const SpokenCommandProfile& profile) const
{
    QString out = line;
    for (const auto& entry : cleanup_) {
        if (!entry.mayChange(out)) continue;
        out = replaceLiterally(out, entry.pattern, entry.replacement);
    }
    out = capitalise(out, profile.usesOpeningMarks()).trimmed();
    if (profile.usesOpeningMarks()) out = addOpeningMarks(out);
    return out;
}

QString SpokenCommandStage::capitalise(const QString& line, bool pastOpeningMarks) const
{
    const QRegularExpression& pattern = pastOpeningMarks ? capitalisationPastMarks_ : capitalisation_;
    const int letterGroup = pastOpeningMarks ? 3 : 2;
    auto matches = pattern.globalMatch(line);
    if (!matches.hasNext()) return line;
    QString out;
    out.reserve(line.size() + 2);
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const auto match = matches.next();
        out.append(QStringView(line).mid(copied, match.capturedStart(letterGroup) - copied));
        out.append(match.capturedView(letterGroup).toString().toUpper());
        copied = match.capturedEnd();
    }
    out.append(QStringView(line).mid(copied));
    return out;
}

QString SpokenCommandStage::addOpeningMarks(const QString& line)
{
    static const QRegularExpression run(QStringLiteral(R"(([^.!?¿¡]+)([?!]))"));
    auto matches = run.globalMatch(line);
    if (!matches.hasNext()) return line;
    QString out;
    out.reserve(line.size() + 4);
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const auto match = matches.next();
        const qsizetype start = match.capturedStart();
        // A run that already follows an opening mark ("¿qué tal?") keeps it single.
        if (start > 0 && isOpeningMark(line[start - 1])) continue;
        const QStringView body = match.capturedView(1);
        qsizetype lead = 0;
        while (lead < body.size() && isPatternSpace(body[lead])) ++lead;
        out.append(QStringView(line).mid(copied, start - copied));
        out.append(body.first(lead));
        out.append(match.capturedView(2) == u"?" ? u'¿' : u'¡');
        out.append(body.sliced(lead));
        out.append(match.capturedView(2));
        copied = match.capturedEnd();
    }
    out.append(QStringView(line).mid(copied));
    return out;
}

QString SpokenCommandStage::joinLines(const QStringList& lines)
{
    QStringList kept;
    kept.reserve(lines.size());
    for (const auto& line : lines) {
        if (line.isEmpty() && (kept.isEmpty() || kept.constLast().isEmpty())) continue;
        kept.append(line);
    }
    while (!kept.isEmpty() && kept.constLast().isEmpty()) kept.removeLast();
    return kept.join(u'\n');
}

} // namespace parlavox::text
