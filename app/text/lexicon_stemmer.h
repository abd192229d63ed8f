#pragma once

#include <QString>
#include <QStringView>

namespace parlavox::text {

// Strips a few inflection endings from one lower-case, accent-folded word, so that words
// differing from a lexicon term only by such an ending can be recognised as the same word.
class Stemmer {
public:
    using Stem = QString (*)(const QString& word);

    Stemmer(QString code, Stem stem) : code_(std::move(code)), stem_(stem) {}

    [[nodiscard]] const QString& code() const { return code_; }
    [[nodiscard]] QString stem(const QString& word) const { return stem_(word); }

private:
    QString code_;
    Stem stem_;
};

// The stemmer of the language's key ("en", "fr", "de", "it", "es"); any other language gets
// the identity stemmer (code empty).
const Stemmer& stemmerFor(QStringView language);

} // namespace parlavox::text
