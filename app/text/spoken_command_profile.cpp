#include "app/text/spoken_command_profile.h"

#include "app/text/spoken_command_rules.h"

#include <QHash>

namespace parlavox::text {
namespace {

QString languageKeyOf(QStringView language)
{
    qsizetype end = 0;
    while (end < language.size() && language[end] != u'-' && language[end] != u'_') ++end;
    return language.first(end).toString().toLower();
}

const QuotePair kStraightQuotes{QStringLiteral("\""), QStringLiteral("\"")};

const SpokenCommandProfile& emptyProfile()
{
    static const SpokenCommandProfile profile({}, {}, {}, kStraightQuotes, nullptr);
    return profile;
}

const SpokenCommandProfile& frenchProfile()
{
    static const SpokenCommandProfile profile(QStringLiteral("fr"), frenchCommandRules(),
                                              frenchWordCorrections(),
                                              {QStringLiteral(" « "), QStringLiteral(" » ")}, nullptr);
    return profile;
}

const SpokenCommandProfile& englishProfile()
{
    static const SpokenCommandProfile profile(QStringLiteral("en"), englishCommandRules(), {},
                                              {QStringLiteral(" \""), QStringLiteral("\" ")}, nullptr);
    return profile;
}

const SpokenCommandProfile& germanProfile()
{
    static const SpokenCommandProfile profile(QStringLiteral("de"), germanCommandRules(), {},
                                              {QStringLiteral(" „"), QStringLiteral("“ ")}, nullptr);
    return profile;
}

const SpokenCommandProfile& spanishProfile()
{
    static const SpanishCommandProfile profile;
    return profile;
}

const SpokenCommandProfile& italianProfile()
{
    static const SpokenCommandProfile profile(QStringLiteral("it"), italianCommandRules(), {},
                                              {QStringLiteral(" «"), QStringLiteral("» ")}, nullptr);
    return profile;
}

struct Registry {
    QList<const SpokenCommandProfile*> ordered;
    QHash<QString, const SpokenCommandProfile*> byCode;
};

const Registry& registry()
{
    static const Registry instance = [] {
        Registry r;
        r.ordered = {&frenchProfile(), &englishProfile(), &germanProfile(), &spanishProfile(),
                     &italianProfile()};
        for (const auto* profile : r.ordered) r.byCode.insert(profile->code(), profile);
        return r;
    }();
    return instance;
}

} // namespace

SpokenCommandProfile::SpokenCommandProfile(QString code, QList<SpokenCommandRule> rules,
                                           QList<TextReplacement> wordCorrections,
                                           QuotePair quotePair, const NumberProfile* numberProfile)
    : code_(std::move(code))
    , rules_(std::move(rules))
    , wordCorrections_(std::move(wordCorrections))
    , quotePair_(std::move(quotePair))
    , numberProfile_(numberProfile)
{
}

const NumberProfile& SpokenCommandProfile::numberProfile() const { return *numberProfile_; }

QString SpokenCommandProfile::outputFor(SpokenCommand command) const
{
    switch (command) {
    case SpokenCommand::openQuote: return quotePair_.opening;
    case SpokenCommand::closeQuote: return quotePair_.closing;
    default: return spokenCommandOutput(command);
    }
}

bool SpokenCommandProfile::isNumberWord(QStringView word) const
{
    if (word.isEmpty()) return false;
    bool digits = true;
    for (const QChar c : word) digits = digits && c.isDigit();
    return digits;
}

bool SpokenCommandProfile::isDecimalWord(QStringView) const { return false; }

SpanishCommandProfile::SpanishCommandProfile()
    : SpokenCommandProfile(QStringLiteral("es"), {}, {}, {QStringLiteral(" «"), QStringLiteral("» ")},
                           nullptr)
{
}

const QList<SpokenCommandRule>& SpanishCommandProfile::rules() const
{
    static const QList<SpokenCommandRule> built = spanishCommandRules();
    return built;
}

const NumberProfile& SpanishCommandProfile::numberProfile() const
{
    return SpokenCommandProfile::numberProfile();
}

const SpokenCommandProfile& spokenCommandProfileFor(QStringView language)
{
    const auto& byCode = registry().byCode;
    const auto it = byCode.constFind(languageKeyOf(language));
    return it == byCode.cend() ? emptyProfile() : **it;
}

const QList<const SpokenCommandProfile*>& registeredSpokenCommandProfiles()
{
    return registry().ordered;
}

bool isSpokenCommandsAvailable(QStringView language)
{
    return registry().byCode.contains(languageKeyOf(language));
}

bool isLexiconAvailable(QStringView language)
{
    return registry().byCode.contains(languageKeyOf(language));
}

bool isMeasurementFormattingAvailable(QStringView) { return false; }

} // namespace parlavox::text
