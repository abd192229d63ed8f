#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace parlavox::text {

class PhoneticEncoder;

// The cleaned lines of one language's word lists: candidate medical terms and common words
// that are never corrected.
struct Lexicon {
    QStringList medical;
    QStringList common;

    [[nodiscard]] bool isEmpty() const { return medical.isEmpty() && common.isEmpty(); }
};

// One indexed medical term.
struct LexiconEntry {
    QString term;   // as written in the list; what a correction inserts
    QString folded; // foldLower(term)
    QString key;    // the phonetic keys of its words, joined
    int wordCount = 0;
    int line = 0; // position in the medical list, from 0

    bool operator==(const LexiconEntry&) const = default;
};

// The searchable form of one language's lexicon.
struct LexiconIndex {
    int maxWords = 0;
    QHash<QString, QList<LexiconEntry>> byKey; // each list in ascending line order
    QSet<QString> terms;                       // folded form of every term
    QSet<QString> commonWords;                 // folded common words

    [[nodiscard]] bool isEmpty() const { return byKey.isEmpty(); }
};

// Indexes the medical lines by phonetic key; a later line with the same folded form replaces
// an earlier one.
LexiconIndex buildLexiconIndex(const PhoneticEncoder& encoder, const QStringList& commonLines,
                               const QStringList& medicalLines);

// The lines of a lexicon text: split at CR LF, CR and LF; each cut at its first tab, then at
// its first "#", trimmed; empty results dropped.
QStringList parseLexiconLines(QStringView text);

// parseLexiconLines of a file read as UTF-8; a missing file or invalid UTF-8 gives no lines.
QStringList readLexiconFile(const QString& filePath);

// readLexiconFile of an embedded asset ("assets/lexicons/fr.medical.txt").
QStringList readLexiconLines(const QString& assetPath);

} // namespace parlavox::text
