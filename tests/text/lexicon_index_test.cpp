/*
 * Checks the way from lexicon text to a searchable index: cutting a text into lines, reading
 * files, building entries grouped by phonetic key, and caching one index per language. Sources
 * deliver medical terms and common words, the builder folds them and computes their keys, and the
 * cache hands out shared indexes through futures. A counting source shows how often the cache
 * really loads. The last test reads the embedded lists.
 */
#include "app/text/lexicon_cache.h"
#include "app/text/lexicon_index.h"
#include "app/text/phonetic_encoder.h"

#include "support/async.h"

#include <QCoroFuture>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace parlavox::text;

namespace {

QStringList list(std::initializer_list<const char16_t*> items)
{
    QStringList result;
    for (const char16_t* item : items) result << QString::fromUtf16(item);
    return result;
}

// The registry result is dereferenced directly, which works only for a language that has an
// encoder.
const PhoneticEncoder& french()
{
    return *phoneticEncoderFor(u"fr");
}

} // namespace

TEST(LexiconIndexTest, LineReaderEdgeCases)
{
    struct Case {
        const char* why;
        const char16_t* text;
        QStringList lines;
    };
    // A tab cuts the line first, a hash cuts what is left, and the remainder is trimmed; lines
    // that end up empty are dropped. "x#y\tz" thus becomes "x#y" and then "x". For the same reason
    // CR CR gives two breaks but no visible empty line.
    const Case cases[] = {
        {"tab cuts the line before the comment", u"Hallux valgus\t3 # fréquent\n", list({u"Hallux valgus"})},
        {"comment cut", u"Hallux valgus # fréquent", list({u"Hallux valgus"})},
        {"comment, empty and blank lines give nothing", u"# note\n\n   \t \nœdème", list({u"œdème"})},
        {"CR LF at the end adds no line", u"a\r\nb\r\n", list({u"a", u"b"})},
        {"lone CR and lone LF break lines", u"a\rb\nc", list({u"a", u"b", u"c"})},
        {"CR CR is two breaks", u"a\r\rb", list({u"a", u"b"})},
        {"surrounding blanks trimmed", u"  Lasix  \n", list({u"Lasix"})},
        {"empty text", u"", QStringList()},
        {"hash inside a tab tail is irrelevant", u"x#y\tz", list({u"x"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(parseLexiconLines(QString::fromUtf16(c.text)), c.lines);
    }
}

TEST(LexiconIndexTest, FileReaderRefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the path of the new file. The QFile is closed when the lambda ends, so the bytes are
    // on disk before the reader opens them.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The byte order mark must not become part of the first term. The literal is split because a
    // hex escape takes every hex digit that follows, and the d would otherwise join the escape
    // before it.
    EXPECT_EQ(readLexiconFile(write("ok.txt",
                                    "\xEF\xBB\xBF"
                                    "\xC5\x93"
                                    "d\xC3\xA8me\nrein\n")),
              list({u"œdème", u"rein"}));
    // One invalid byte refuses the whole file, including the valid line before it, so a damaged
    // list is never used in part.
    EXPECT_TRUE(readLexiconFile(write("bad.txt", "rein\n\xFF\xFE broken\n")).isEmpty());
    EXPECT_TRUE(readLexiconFile(dir.filePath(QStringLiteral("missing.txt"))).isEmpty());
    EXPECT_TRUE(readLexiconLines(QStringLiteral("assets/lexicons/xx.medical.txt")).isEmpty());
}

TEST(LexiconIndexTest, BuildsEntriesByKey)
{
    const LexiconIndex index = buildLexiconIndex(
        french(), list({u" Avec ", u"", u"Œil"}),
        list({u"Œdème", u"Hallux valgus", u"  ", u"oedeme", u"123", u"hallux", u"Allux"}));

    // "Hallux valgus" is the longest term, with two words.
    EXPECT_EQ(index.maxWords, 2);
    // The later "oedeme" replaces "Œdème".
    EXPECT_EQ(index.terms, (QSet<QString>{u"oedeme"_qs, u"hallux valgus"_qs, u"123"_qs, u"hallux"_qs, u"allux"_qs}));
    const QString oedemeKey = french().encode(QStringLiteral("oedeme"));
    ASSERT_EQ(index.byKey.value(oedemeKey).size(), 1);
    // Both spellings fold to "oedeme", and the later one is kept. Its last number is the position
    // in the list, 3, with the blank item before it counted, so the entry still points to its
    // source line.
    EXPECT_EQ(index.byKey.value(oedemeKey).first(), (LexiconEntry{u"oedeme"_qs, u"oedeme"_qs, oedemeKey, 1, 3}));
    // "hallux" and "Allux" share a key, in line order.
    const QList<LexiconEntry> alu = index.byKey.value(u"alu"_qs);
    ASSERT_EQ(alu.size(), 2);
    EXPECT_EQ(alu.at(0).term, u"hallux");
    EXPECT_EQ(alu.at(0).line, 5);
    EXPECT_EQ(alu.at(1).term, u"Allux");
    // The key of a phrase is the keys of its words joined without a separator.
    const QString valgusKey = french().encode(u"Hallux"_qs) + french().encode(u"valgus"_qs);
    EXPECT_EQ(index.byKey.value(valgusKey).first().wordCount, 2);
    // Digits have no key: known, never proposed.
    for (const auto& group : index.byKey) {
        for (const auto& entry : group) EXPECT_NE(entry.term, u"123");
    }
    EXPECT_EQ(index.commonWords, (QSet<QString>{u"avec"_qs, u"oeil"_qs}));
    EXPECT_FALSE(index.isEmpty());
    // Only terms that can be proposed count: a lexicon of digits alone has a known term but no
    // key, and so is empty.
    EXPECT_TRUE(buildLexiconIndex(french(), {}, list({u"123"})).isEmpty());
}

namespace {

class CountingSource final : public LexiconSource {
public:
    explicit CountingSource(Lexicon lexicon) : lexicon_(std::move(lexicon)) {}
    Lexicon load(const QString& language) const override
    {
        ++calls;
        languages += language;
        return lexicon_;
    }
    // Mutable because load() is const, and atomic so that the count holds even if load() runs on
    // another thread.
    mutable std::atomic<int> calls{0};
    // Language codes are appended without a separator, so a second load would show up as "frfr".
    mutable QString languages;

private:
    Lexicon lexicon_;
};

} // namespace

TEST(LexiconIndexTest, CacheSharesOneBuildPerLanguageKey)
{
    auto first = std::make_shared<CountingSource>(Lexicon{list({u"hallux"}), list({u"avec"})});
    auto second = std::make_shared<CountingSource>(Lexicon{list({u"bradycardie"}), {}});
    LexiconCache cache({first, second});

    // Both requests are made before either is awaited, so the second must join the first build.
    // "fr-FR" and "fr_CA" both reduce to the key "fr".
    QFuture<LexiconIndexPtr> a = cache.indexFor(u"fr-FR");
    QFuture<LexiconIndexPtr> b = cache.indexFor(u"fr_CA");
    // The lambda captures by reference and is a temporary, so the coroutine has to finish within
    // this expression, which the blocking await ensures.
    const LexiconIndexPtr indexA = parlavox::testing::await(
        [&]() -> QCoro::Task<LexiconIndexPtr> { co_return co_await a; }());
    const LexiconIndexPtr indexB = parlavox::testing::await(
        [&]() -> QCoro::Task<LexiconIndexPtr> { co_return co_await b; }());
    EXPECT_EQ(indexA.get(), indexB.get());
    EXPECT_EQ(first->calls.load(), 1);
    EXPECT_EQ(first->languages, u"fr");
    // The terms of both sources are merged into one index.
    EXPECT_EQ(indexA->terms, (QSet<QString>{u"hallux"_qs, u"bradycardie"_qs}));
    EXPECT_EQ(indexA->commonWords, QSet<QString>{u"avec"_qs});

    // No encoder: the sources are never asked, the index is empty and cached.
    const LexiconIndexPtr portuguese = cache.indexFor(u"pt").result();
    EXPECT_TRUE(portuguese->isEmpty());
    EXPECT_EQ(first->calls.load(), 1);
}

TEST(LexiconIndexTest, LanguageWithoutMedicalTermsGetsTheEmptyIndex)
{
    auto source = std::make_shared<CountingSource>(Lexicon{{}, list({u"avec"})});
    LexiconCache cache({source});
    EXPECT_TRUE(cache.indexFor(u"en").result()->isEmpty());
    // The second request shows that an empty index is cached too: the source is still asked only
    // once.
    EXPECT_TRUE(cache.indexFor(u"en").result()->isEmpty());
    EXPECT_EQ(source->calls.load(), 1);
}
TEST(LexiconIndexTest, AssetSourceReadsTheEmbeddedLists)
{
    const LexiconAssetSource source;
    for (const char* language : {"fr", "en", "de", "it", "es"}) {
        SCOPED_TRACE(language);
        // The made-up region shows that the source itself reduces the code to its language.
        const Lexicon lexicon = source.load(QString::fromLatin1(language) + u"-XX"_qs);
        // Lower bounds instead of exact counts let the lists grow, yet a missing or cut list still
        // fails.
        EXPECT_GE(lexicon.medical.size(), 2000);
        EXPECT_GE(lexicon.common.size(), 100);
    }
    EXPECT_TRUE(source.load(u"pt"_qs).isEmpty());
    EXPECT_TRUE(source.load(QString()).isEmpty());
}
