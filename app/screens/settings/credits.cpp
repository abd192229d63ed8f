/*
 * Holds the credits as a fixed table and converts it into the generic maps and lists that QML can
 * read. creditGroups() owns the typed data, and creditsModel() walks it in order, so a change to
 * the table reaches the interface without touching the conversion.
 */
#include "app/screens/settings/credits.h"

#include <QVariantMap>

namespace parlavox::screens {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. C++ guarantees that a local static is initialised once, even when threads make the
// first call together.
const QList<CreditGroup>& creditGroups()
{
    // Entries are filled by position: name, note, licence. All three are strings, so swapped
    // values would still compile and simply appear in the wrong place. An entry without a note
    // still needs the empty QString() to keep the licence in third position.
    static const QList<CreditGroup> groups{
        {QStringLiteral("Speech recognition"),
         {{QStringLiteral("whisper.cpp"), QStringLiteral("ggml-org. Runs the Whisper models over FFI."),
           QStringLiteral("MIT")},
          {QStringLiteral("sherpa-onnx"), QStringLiteral("k2-fsa. Runs the Parakeet model."),
           QStringLiteral("Apache 2.0")},
          {QStringLiteral("ONNX Runtime"), QStringLiteral("Microsoft. Runs the models of sherpa-onnx."),
           QStringLiteral("MIT")},
          {QStringLiteral("Whisper models"), QStringLiteral("OpenAI, converted to GGML by ggml-org."),
           QStringLiteral("MIT")},
          {QStringLiteral("Parakeet TDT 0.6B v3"), QStringLiteral("NVIDIA."), QStringLiteral("CC-BY-4.0")}}},
        {QStringLiteral("Writing the note"),
         {{QStringLiteral("llama.cpp"), QStringLiteral("ggml-org. Runs the instruct models on demand."),
           QStringLiteral("MIT")},
          {QStringLiteral("Ministral 3B Instruct"), QString(), QStringLiteral("Mistral AI Research")},
          {QStringLiteral("Qwen 3.5"), QStringLiteral("Alibaba Cloud."), QStringLiteral("Apache 2.0")}}},
        {QStringLiteral("Interface"),
         {{QStringLiteral("Geist and Geist Mono"), QStringLiteral("Vercel."), QStringLiteral("SIL OFL 1.1")},
          {QStringLiteral("Qt 6"), QStringLiteral("The Qt Company. The interface toolkit."),
           QStringLiteral("LGPL 3.0")},
          {QStringLiteral("Qt Quick Controls"),
           QStringLiteral("The Qt Company. The templates the controls are styled on."), QStringLiteral("LGPL 3.0")},
          {QStringLiteral("QCoro"), QStringLiteral("Daniel Vrátil. Coroutines over Qt."), QStringLiteral("MIT")},
          {QStringLiteral("ICU"), QStringLiteral("Unicode, Inc. Plural rules of the translations."),
           QStringLiteral("Unicode License")}}},
        {QStringLiteral("Storage"),
         {{QStringLiteral("SQLite3MultipleCiphers"), QStringLiteral("Ulrich Telle. Encrypts the database in place."),
           QStringLiteral("MIT")},
          {QStringLiteral("SQLite"), QString(), QStringLiteral("Public domain")},
          {QStringLiteral("QtKeychain"), QStringLiteral("Frank Osterfeld. Keeps the database key in the keychain."),
           QStringLiteral("BSD 3-Clause")},
          {QStringLiteral("OpenSSL"), QStringLiteral("Checks the downloaded models."), QStringLiteral("Apache 2.0")}}},
        {QStringLiteral("Audio and files"),
         {{QStringLiteral("FFmpeg"), QStringLiteral("Decodes imported audio."), QStringLiteral("LGPL 2.1+ / GPL 2+")},
          {QStringLiteral("libarchive"), QStringLiteral("Unpacks the model archives."), QStringLiteral("BSD 2-Clause")},
          {QStringLiteral("libzip"), QStringLiteral("Writes the report archives."), QStringLiteral("BSD 3-Clause")}}},
    };
    return groups;
}

// Each call builds a new list, which the caller owns. The first group, for example, becomes one
// map with the heading "Speech recognition" and an entries list of five maps.
QVariantList creditsModel()
{
    QVariantList groups;
    for (const CreditGroup& group : creditGroups()) {
        // Declared inside the loop so that each group starts empty; otherwise later groups would
        // repeat the entries of earlier ones.
        QVariantList entries;
        for (const CreditEntry& e : group.entries) {
            // The keys are looked up by name at run time, so renaming one here breaks its readers
            // in QML without a compile error.
            entries << QVariantMap{{QStringLiteral("name"), e.name},
                                   {QStringLiteral("note"), e.note},
                                   {QStringLiteral("licence"), e.licence}};
        }
        // The inner list is stored as a single value under its key, which keeps the entries nested
        // below their heading.
        groups << QVariantMap{{QStringLiteral("heading"), group.heading}, {QStringLiteral("entries"), entries}};
    }
    return groups;
}

} // namespace parlavox::screens
