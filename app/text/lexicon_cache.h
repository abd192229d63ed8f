#pragma once

#include "app/text/lexicon_index.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace parlavox::text {

// Supplies the word lists of a language. Loading may run on a worker thread.
class LexiconSource {
public:
    virtual ~LexiconSource() = default;
    [[nodiscard]] virtual Lexicon load(const QString& language) const = 0;
};

// The lists embedded in the application: "assets/lexicons/<key>.medical.txt" and
// "assets/lexicons/<key>.common.txt".
class LexiconAssetSource final : public LexiconSource {
public:
    [[nodiscard]] Lexicon load(const QString& language) const override;
};

using LexiconIndexPtr = std::shared_ptr<const LexiconIndex>;

// One index per language key, built on first request and kept for the life of the process.
// Used from one thread; the builds run on worker threads.
class LexiconCache {
public:
    using Sources = std::vector<std::shared_ptr<const LexiconSource>>;

    LexiconCache(); // over LexiconAssetSource
    explicit LexiconCache(Sources sources);

    // The pending or finished index of the language's key; every request for one key shares
    // one build. A language without phonetic encoder or medical terms gets an empty index.
    QFuture<LexiconIndexPtr> indexFor(QStringView language);

private:
    Sources sources_;
    QHash<QString, QFuture<LexiconIndexPtr>> indexes_;
};

// Builds the index of a language key from the sources, in the calling thread.
LexiconIndexPtr buildLexiconIndexFor(const QString& key, const LexiconCache::Sources& sources);

} // namespace parlavox::text
