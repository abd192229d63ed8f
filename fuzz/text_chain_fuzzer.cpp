// The post-processing chain of a take's text: the first byte chooses the language, the second
// the two switches, the rest is the transcript.
#include "app/text/transcript_post_processor.h"
#include "fuzz_input.h"

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kLanguages[] = {"fr", "en", "de", "it", "es", "fr-CA", "auto"};
    static text::TranscriptPostProcessor processor;
    fuzz::FuzzInput input(data, size);
    const QString language = QString::fromLatin1(kLanguages[input.takeByte() % std::size(kLanguages)]);
    const uint8_t switches = input.takeByte();
    const text::PostProcessingOptions options{(switches & 1) != 0, (switches & 2) != 0};
    const QString spoken = input.restAsText();
    const QString written = processor.processNow(spoken, language, options);
    if (!options.enableSpecificAudioFormatting && !options.enableMeasurementFormatting && written != spoken)
        __builtin_trap(); // with both switches off the text comes back as given
    return 0;
}
