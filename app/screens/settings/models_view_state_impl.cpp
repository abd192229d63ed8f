/*
 * Gives names to the tabs and renders the store's current values as readable text.
 */
#include "app/screens/settings/models_view_state_impl.h"

namespace parlavox::screens {

QString modelsTabName(ModelsTab tab)
{
    switch (tab) {
    case ModelsTab::transcription: return QStringLiteral("transcription");
    case ModelsTab::formatting: return QStringLiteral("formatting");
    case ModelsTab::storage: return QStringLiteral("storage");
    }
    // Reached just for a value outside the enum, which gives a null string.
    return {};
}

// A fresh store gives "tab: ModelsTab.transcription", "downloadedBytes: 0" and "false" for both
// flags. hasDownloadedModels is derived from the byte count, not stored.
QString ModelsViewStateImpl::toString() const
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("tab: ModelsTab.%1\ndownloadedBytes: %2\nisMeasuringStorage: %3\nhasDownloadedModels: %4")
        .arg(modelsTabName(tab()))
        .arg(downloadedBytes())
        .arg(flag(isMeasuringStorage()), flag(hasDownloadedModels()));
}

} // namespace parlavox::screens
