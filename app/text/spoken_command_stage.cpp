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

} // namespace

SpokenCommandStage::SpokenCommandStage()
    : cleanup_{
          {QRegularExpression(QStringLiteral(R"(\.\s+\.)"), kCaseInsensitive), QStringLiteral("."), u'.'},
          {QRegularExpression(QStringLiteral(R"(\s+\.)"), kCaseInsensitive), QStringLiteral("."), u'.'},
          {QRegularExpression(QStringLiteral(R"(\(\s*)"), kCaseInsensitive), QStringLiteral("("), u'('},
          {QRegularExpression(QStringLiteral(R"(\s*\()"), kCaseInsensitive), QStringLiteral(" ("), u'('},
          {QRegularExpression(QStringLiteral(R"(\s+,)"), kCaseInsensitive), QStringLiteral(","), u','},
          {QRegularExpression(QStringLiteral(R"(,+)"), kCaseInsensitive), QStringLiteral(","), u','},
          {QRegularExpression(QStringLiteral(R"(,+\s*\.+)"), kCaseInsensitive), QStringLiteral("."), u','},
          {QRegularExpression(QStringLiteral(R"(\.+\s*,+)"), kCaseInsensitive), QStringLiteral("."), u','},
          {QRegularExpression(QStringLiteral(R"(^[\s\.]+)"), kCaseInsensitive), QString(), QChar()},
          {QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "), u' '},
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
    for (const auto& rule : profile.rules()) {
        const QString output = profile.outputFor(rule.command);
        auto matches = rule.pattern.globalMatch(out);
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
        if (!entry.required.isNull() && !out.contains(entry.required)) continue;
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
