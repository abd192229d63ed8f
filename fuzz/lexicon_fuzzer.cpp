// The lexicon: its two word lists as files hold them, the index built from them, and the
// correction of a transcript against it. The first byte chooses the language; then come the
// common list, the medical list and the transcript, separated by NUL bytes. In the transcript
// each word is one token, whose probability comes from its first character.
#include "app/text/lexicon_corrector.h"
#include "app/text/lexicon_index.h"
#include "app/text/lexicon_stemmer.h"
#include "app/text/phonetic_encoder.h"
#include "app/core/text_folding.h"
#include "fuzz_input.h"

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char16_t* const kLanguages[] = {u"fr", u"en", u"de", u"it", u"es"};
    fuzz::FuzzInput input(data, size);
    const QStringView language = kLanguages[input.takeByte() % std::size(kLanguages)];
    const text::PhoneticEncoder& encoder = *text::phoneticEncoderFor(language);
    const text::Stemmer& stemmer = text::stemmerFor(language);

    const QStringList common = text::parseLexiconLines(QString::fromUtf8(input.takeUntil('\0')));
    const QStringList medical = text::parseLexiconLines(QString::fromUtf8(input.takeUntil('\0')));
    const text::LexiconIndex index = text::buildLexiconIndex(encoder, common, medical);

    text::TranscriptSegment segment;
    for (const QString& word : input.restAsText().split(u' ')) {
        const double probability = word.isEmpty() ? 0.0 : double(word.front().unicode() % 101) / 100.0;
        segment.tokens.append({u' ' + word, probability});
        segment.text += u' ' + word;
        (void)stemmer.stem(core::foldLower(word));
        if (core::boundedEditDistance(word, core::foldLower(word), 2) > 3) __builtin_trap();
    }
    text::TranscriptionResult result;
    result.segments = {segment};
    result.text = text::joinSegmentTexts(result.segments);
    (void)text::correctWithIndex(result, index, encoder, stemmer);
    return 0;
}
