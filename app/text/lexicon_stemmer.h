#pragma once

#include <QString>
#include <QStringView>

namespace parlavox::text {

// Strips a few inflection endings from one lower-case, accent-folded word, so that words
// differing from a lexicon term only by such an ending can be recognised as the same word.
class Stemmer {
public:
    using Stem = QString (*)(const QString& word);

    Stemmer(QString code, Stem stem) : m_code(std::move(code)), m_stem(stem) {}

    [[nodiscard]] const QString& code() const { return m_code; }
    [[nodiscard]] QString stem(const QString& word) const { return m_stem(word); }

private:
    QString m_code;
    Stem m_stem;
};

// The stemmer of the language's key ("en", "fr", "de", "it", "es"); any other language gets
// the identity stemmer (code empty).
const Stemmer& stemmerFor(QStringView language);

} // namespace parlavox::text
