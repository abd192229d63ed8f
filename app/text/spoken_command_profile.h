#pragma once

#include "app/text/spoken_command.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>

namespace parlavox::text {

struct NumberProfile;
class MeasurementFormatter;
class SpokenCommandProfile;

// A stretch of the text, from `start` to `end` (exclusive).
struct TextSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};

// One match of a rule's pattern in the text the rule runs on, and where the rules before it
// wrote punctuation (spans in ascending order).
struct RuleMatch {
    QStringView text;
    qsizetype start = 0;
    qsizetype end = 0;
    const QList<TextSpan>* written = nullptr;
};

// Decides, for one match of a rule's pattern, that the words are not a command after all: the
// checks a pattern cannot express (an unbounded look-behind, a decimal word between two
// numbers, a guard lifted after a punctuation command).
using RuleRefusal = bool (*)(const SpokenCommandProfile& profile, const RuleMatch& match);

// One spoken form of a command. The pattern is compiled once, case-insensitive, with Unicode
// word boundaries, so that a spoken form matches only as whole words.
struct SpokenCommandRule {
    SpokenCommand command;
    QRegularExpression pattern;
    QString label;
    RuleRefusal refuses = nullptr;
};

// A pattern and the text that replaces each of its matches, inserted literally.
struct TextReplacement {
    QRegularExpression pattern;
    QString replacement;
};

struct QuotePair {
    QString opening;
    QString closing;
};

// Everything the post-processing chain knows about one dictation language.
class SpokenCommandProfile {
public:
    SpokenCommandProfile(QString code, QList<SpokenCommandRule> rules, QList<TextReplacement> wordCorrections,
                         QuotePair quotePair, const NumberProfile* numberProfile);
    virtual ~SpokenCommandProfile();
    SpokenCommandProfile(const SpokenCommandProfile&) = delete;
    SpokenCommandProfile& operator=(const SpokenCommandProfile&) = delete;

    // The language key ("fr", "en", "de", "es", "it"); empty for the empty profile.
    const QString& code() const { return code_; }
    virtual const QList<SpokenCommandRule>& rules() const { return rules_; }
    const QList<TextReplacement>& wordCorrections() const { return wordCorrections_; }
    const QList<TextReplacement>& extraReplacements() const { return extraReplacements_; }
    const QuotePair& quotePair() const { return quotePair_; }
    virtual const NumberProfile& numberProfile() const;
    // True only for the Spanish profile: the clean-up adds the opening marks "¿" and "¡".
    virtual bool usesOpeningMarks() const { return false; }

    // What a rule of this profile writes for `command` (the quote pair for the quote commands).
    QString outputFor(SpokenCommand command) const;

    // True when `word` (one token, punctuation already stripped) is a number: digits, or a
    // number word of this profile's language.
    bool isNumberWord(QStringView word) const;
    // True when `word` is a word for the decimal point in this profile's language.
    bool isDecimalWord(QStringView word) const;

private:
    QString code_;
    QList<SpokenCommandRule> rules_;
    QList<TextReplacement> wordCorrections_;
    QList<TextReplacement> extraReplacements_;
    QuotePair quotePair_;
    const NumberProfile* numberProfile_;
    mutable std::once_flag numberWordsBuilt_;
    mutable std::unique_ptr<const MeasurementFormatter> numberWords_;
};

// The Spanish profile: its own stored rule list and number profile are empty; it answers with
// rules built on first use and the Spanish number data, and switches on the opening marks.
class SpanishCommandProfile final : public SpokenCommandProfile {
public:
    SpanishCommandProfile();
    const QList<SpokenCommandRule>& rules() const override;
    const NumberProfile& numberProfile() const override;
    bool usesOpeningMarks() const override { return true; }
};

// The profile registered under the language key of `language` ("fr-CA", "FR" and "fr_FR" give
// French), or the empty profile. Profiles live until the process ends.
const SpokenCommandProfile& spokenCommandProfileFor(QStringView language);

// The profiles in registry order: French, English, German, Spanish, Italian.
const QList<const SpokenCommandProfile*>& registeredSpokenCommandProfiles();

// Language-support queries of the transcription settings.
bool isSpokenCommandsAvailable(QStringView language);
bool isLexiconAvailable(QStringView language);
bool isMeasurementFormattingAvailable(QStringView language);

} // namespace parlavox::text
