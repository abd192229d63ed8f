// Report titles as the export proposes file names from them: any text, read as UTF-8 or, when
// the first byte is odd, as raw UTF-16 (lone surrogates included).
#include "app/core/report.h"
#include "app/export/export_names.h"
#include "fuzz_input.h"

using namespace parlavox;

namespace {

bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const bool utf16 = input.takeByte() & 1;
    const QByteArray bytes = input.rest();
    const QString title = utf16 ? QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)
                                : QString::fromUtf8(bytes);

    const QString name = exporting::sanitizeFileName(title);
    if (name.isEmpty() || name.size() > 120) __builtin_trap();                         // one name, 120 units at most
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) __builtin_trap(); // never another folder
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) __builtin_trap();
    for (const QChar c : name) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            __builtin_trap(); // nothing a file system reads as a separator or refuses
    }
    // The cut never leaves half a character behind.
    if (!hasLoneSurrogate(title) && hasLoneSurrogate(name)) __builtin_trap();

    const auto report = core::Report::newReport(title);
    if (!exporting::proposedArchiveName(report.get()).endsWith(QStringLiteral(".zip"))) __builtin_trap();
    if (!exporting::proposedTakeAudioName(report.get(), 0, 1).endsWith(QStringLiteral("_audio_01.wav")))
        __builtin_trap();
    return 0;
}
