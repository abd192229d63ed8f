/*
 * Builds a language's index on a worker thread when it is first asked for and hands the same
 * future to later callers. The request is first reduced to a language key, which names both the
 * cached future and the asset files.
 */
#include "app/text/lexicon_cache.h"

#include "app/text/phonetic_encoder.h"
#include "app/core/text_folding.h"

#include <QtConcurrent/QtConcurrentRun>

namespace parlavox::text {

Lexicon LexiconAssetSource::load(const QString& language) const
{
    const QString key = core::languageKey(language);
    if (key.isEmpty()) return {};
    const QString base = QStringLiteral("assets/lexicons/") + key;
    Lexicon lexicon;
    lexicon.medical = readLexiconLines(base + QStringLiteral(".medical.txt"));
    lexicon.common = readLexiconLines(base + QStringLiteral(".common.txt"));
    return lexicon;
}

LexiconCache::LexiconCache() : LexiconCache(Sources{std::make_shared<LexiconAssetSource>()}) {}

LexiconCache::LexiconCache(Sources sources) : sources_(std::move(sources)) {}

QFuture<LexiconIndexPtr> LexiconCache::indexFor(QStringView language)
{
    const QString key = core::languageKey(language);
    const auto found = indexes_.constFind(key);
    if (found != indexes_.cend()) return *found;
    // The job copies the key and the list of sources, so it touches no member of the cache while
    // it runs.
    QFuture<LexiconIndexPtr> pending = QtConcurrent::run(
        [key, sources = sources_] { return buildLexiconIndexFor(key, sources); });
    // Storing the future before it finishes lets a request made during the build join it.
    indexes_.insert(key, pending);
    return pending;
}

LexiconIndexPtr buildLexiconIndexFor(const QString& key, const LexiconCache::Sources& sources)
{
    static const auto empty = std::make_shared<const LexiconIndex>();
    const PhoneticEncoder* encoder = phoneticEncoderFor(key);
    if (!encoder) return empty;
    QStringList medical;
    QStringList common;
    for (const auto& source : sources) {
        const Lexicon lexicon = source->load(key);
        medical += lexicon.medical;
        common += lexicon.common;
    }
    // Common words only veto corrections, so without medical terms there is nothing to propose.
    if (medical.isEmpty()) return empty;
    return std::make_shared<const LexiconIndex>(buildLexiconIndex(*encoder, common, medical));
}

} // namespace parlavox::text
