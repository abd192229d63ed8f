/*
 * Holds one profile per dictation language and finds it by language key. The first lookup builds
 * the registry, which constructs the five language profiles as function-local statics; later
 * lookups share these objects, and an unregistered language gets the empty profile instead of a
 * null. Profiles stay unchanged after construction except for the number-word table, which is
 * built once when isNumberWord() first needs it.
 */
#include "app/text/spoken_command_profile.h"

#include "app/text/measurement_formatter.h"
#include "app/text/number_profile.h"
#include "app/text/phonetic_encoder.h"
#include "app/text/spoken_command_rules.h"
#include "app/core/text_folding.h"

#include <QHash>

#include <mutex>

namespace parlavox::text {
namespace {

const QuotePair kStraightQuotes{QStringLiteral("\""), QStringLiteral("\"")};

// Has no code, rules or corrections and stays out of the registry, so callers can use it like any
// profile while the availability checks do not count it.
const SpokenCommandProfile& emptyProfile()
{
    static const SpokenCommandProfile profile({}, {}, {}, kStraightQuotes, &emptyNumberProfile());
    return profile;
}

// The only profile with word corrections. Its quote marks carry a space on both sides, while the
// other languages put one only on the outer side.
const SpokenCommandProfile& frenchProfile()
{
    static const SpokenCommandProfile profile(QStringLiteral("fr"), frenchCommandRules(), frenchWordCorrections(),
                                              {QStringLiteral(" « "), QStringLiteral(" » ")}, &frenchNumberProfile());
    return profile;
}

const SpokenCommandProfile& englishProfile()
{
    static const SpokenCommandProfile profile(QStringLiteral("en"), englishCommandRules(), {},
                                              {QStringLiteral(" \""), QStringLiteral("\" ")}, &englishNumberProfile());
    return profile;
}

const SpokenCommandProfile& germanProfile()
{
    static const SpokenCommandProfile profile(QStringLiteral("de"), germanCommandRules(), {},
                                              {QStringLiteral(" „"), QStringLiteral("“ ")}, &germanNumberProfile());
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
                                              {QStringLiteral(" «"), QStringLiteral("» ")}, &italianNumberProfile());
    return profile;
}

// Two views of the same profiles, one for order and one for lookup. The pointers do not own
// anything: the objects are the statics above.
struct Registry {
    QList<const SpokenCommandProfile*> ordered;
    QHash<QString, const SpokenCommandProfile*> byCode;
};

const Registry& registry()
{
    static const Registry instance = [] {
        Registry r;
        r.ordered = {&frenchProfile(), &englishProfile(), &germanProfile(), &spanishProfile(), &italianProfile()};
        // Codes must be unique, since a second insert under the same code replaces the first, and
        // must equal what languageKey() returns, or the lookup misses them.
        for (const auto* profile : r.ordered) r.byCode.insert(profile->code(), profile);
        return r;
    }();
    return instance;
}

} // namespace

// The number profile is kept as a pointer and dereferenced unchecked, so it must not be null and
// must outlive this object.
SpokenCommandProfile::SpokenCommandProfile(QString code, QList<SpokenCommandRule> rules,
                                           QList<TextReplacement> wordCorrections, QuotePair quotePair,
                                           const NumberProfile* numberProfile)
    : code_(std::move(code)), rules_(std::move(rules)), wordCorrections_(std::move(wordCorrections)),
      quotePair_(std::move(quotePair)), numberProfile_(numberProfile)
{}

// Defined here because the header only declares MeasurementFormatter, and destroying the
// unique_ptr needs the complete type.
SpokenCommandProfile::~SpokenCommandProfile() = default;

const NumberProfile& SpokenCommandProfile::numberProfile() const
{
    return *numberProfile_;
}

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
    // Without this test an empty word would pass as all digits, since the loop would leave the
    // flag true.
    if (word.isEmpty()) return false;
    bool digits = true;
    for (const QChar c : word) digits = digits && c.isDigit();
    if (digits) return true;
    // The formatter holds the language's word table; built on the first question.
    std::call_once(numberWordsBuilt_,
                   [this] { numberWords_ = std::make_unique<const MeasurementFormatter>(numberProfile()); });
    return numberWords_->isNumberWord(word);
}

bool SpokenCommandProfile::isDecimalWord(QStringView word) const
{
    // The word is lower-cased before the lookup, so the entries of decimalWords have to be in
    // lower case to match.
    return numberProfile().numberWords.decimalWords.contains(word.toString().toLower());
}

SpanishCommandProfile::SpanishCommandProfile()
    : SpokenCommandProfile(QStringLiteral("es"), {}, {}, {QStringLiteral(" «"), QStringLiteral("» ")},
                           &emptyNumberProfile())
{}

const QList<SpokenCommandRule>& SpanishCommandProfile::rules() const
{
    static const QList<SpokenCommandRule> built = spanishCommandRules();
    return built;
}

const NumberProfile& SpanishCommandProfile::numberProfile() const
{
    return spanishNumberProfile();
}

const SpokenCommandProfile& spokenCommandProfileFor(QStringView language)
{
    const auto& byCode = registry().byCode;
    const auto it = byCode.constFind(core::languageKey(language));
    // The first dereference gives the stored pointer, the second the profile.
    return it == byCode.cend() ? emptyProfile() : **it;
}

const QList<const SpokenCommandProfile*>& registeredSpokenCommandProfiles()
{
    return registry().ordered;
}

bool isSpokenCommandsAvailable(QStringView language)
{
    return registry().byCode.contains(core::languageKey(language));
}

bool isLexiconAvailable(QStringView language)
{
    // Asks the encoder registry, which is separate from the profiles: a language added to one does
    // not appear in the other.
    return phoneticEncoderFor(language) != nullptr;
}

bool isMeasurementFormattingAvailable(QStringView language)
{
    // Goes through the virtual numberProfile(), so Spanish is judged by its own number data and
    // not by the empty profile its base class stores.
    return spokenCommandProfileFor(language).numberProfile().supportsMeasurements();
}

} // namespace parlavox::text
