/*
 * Turns word list text into the index that the corrector searches. Files are decoded and split
 * into cleaned lines; each medical term is then stored by its folded text and grouped with the
 * terms that share its phonetic key. A list that cannot be read or is not valid UTF-8 gives no
 * lines instead of an error.
 */
#include "app/text/lexicon_index.h"

#include "app/text/phonetic_encoder.h"
#include "app/core/text_folding.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace parlavox::text {
namespace {

// Pieces of the text between runs of whitespace.
QList<QStringView> whitespaceWords(QStringView text)
{
    QList<QStringView> words;
    qsizetype start = -1;
    // Runs one step past the end, which acts as a space and closes the last word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space) {
            if (start >= 0) words.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return words;
}

QString cleanLine(QStringView line)
{
    // Whatever follows a tab or a # is dropped, so a line holding only a comment becomes empty and
    // is skipped by the caller.
    const qsizetype tab = line.indexOf(u'\t');
    if (tab >= 0) line = line.left(tab);
    const qsizetype hash = line.indexOf(u'#');
    if (hash >= 0) line = line.left(hash);
    return line.trimmed().toString();
}

} // namespace

LexiconIndex buildLexiconIndex(const PhoneticEncoder& encoder, const QStringList& commonLines,
                               const QStringList& medicalLines)
{
    LexiconIndex index;
    QHash<QString, LexiconEntry> entries;
    entries.reserve(medicalLines.size());
    for (qsizetype position = 0; position < medicalLines.size(); ++position) {
        const QString term = medicalLines.at(position).trimmed();
        if (term.isEmpty()) continue;
        const QList<QStringView> words = whitespaceWords(term);
        if (words.isEmpty()) continue;
        QString key;
        for (const QStringView word : words) key += encoder.encode(word.toString());
        index.maxWords = std::max(index.maxWords, int(words.size()));
        const QString folded = core::foldLower(term);
        // Of terms that fold to the same text, the last one replaces the others, with its spelling
        // and position.
        entries.insert(folded, LexiconEntry{term, folded, key, int(words.size()), int(position)});
    }
    index.terms.reserve(entries.size());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        index.terms.insert(it.key());
        // A term without a phonetic key still counts as known text but can never be proposed.
        if (!it->key.isEmpty()) index.byKey[it->key].append(*it);
    }
    for (auto& group : index.byKey) {
        // The hash is walked in no fixed order; sorting restores the order of the list.
        std::sort(group.begin(), group.end(),
                  [](const LexiconEntry& a, const LexiconEntry& b) { return a.line < b.line; });
    }
    for (const QString& line : commonLines) {
        const QString word = line.trimmed();
        if (!word.isEmpty()) index.commonWords.insert(core::foldLower(word));
    }
    return index;
}

QStringList parseLexiconLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    auto take = [&](qsizetype end) {
        const QString line = cleanLine(text.mid(start, end - start));
        if (!line.isEmpty()) lines.append(line);
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            take(i);
            start = i + 1;
        } else if (c == u'\r') {
            take(i);
            // A carriage return with a line feed ends one line, not two.
            if (i + 1 < size && text.at(i + 1) == u'\n') ++i;
            start = i + 1;
        }
    }
    // Takes a last line that has no line ending.
    if (start < size) take(size);
    return lines;
}

QStringList readLexiconFile(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // A failed read drops the bytes already read, so no partial list is used.
    if (file.error() != QFileDevice::NoError) return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return {};
    return parseLexiconLines(text);
}

QStringList readLexiconLines(const QString& assetPath)
{
    // The prefix selects Qt's embedded resources.
    return readLexiconFile(QStringLiteral(":/") + assetPath);
}

} // namespace parlavox::text
