#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>
#include <utility>

namespace parlavox::desktop {

// The recorder's state as the panel sees it; same order as the recorder's own states. The
// index travels on the wire.
enum class OverlayRecorderState { idle, recording, paused };

// "OverlayRecorderState.paused"
QString toString(OverlayRecorderState state);

// The panel's ten texts: label key → the translation key the host sends it in.
inline constexpr std::pair<const char*, const char*> overlayLabelKeys[] = {
    {"record", "recordDictationStart"},
    {"pause", "recordDictationPause"},
    {"resume", "recordDictationResume"},
    {"statusRecording", "recordLiveTakeLabel"},
    {"statusPaused", "recordDictationPaused"},
    {"transcribe", "recordTranscriptButton"},
    {"generateReport", "recordCreateReportButton"},
    {"discard", "recordResetCurrentRecording"},
    {"expand", "overlayExpandTooltip"},
    {"noReport", "overlayNoReportSelected"},
};

// The whole state the host sends the overlay panel, host → panel.
struct OverlayPanelState {
    // At most this many level samples travel in one message.
    static constexpr qsizetype maxAmplitudes = 80;

    OverlayRecorderState recorderState = OverlayRecorderState::idle;
    std::chrono::milliseconds duration{0};
    QList<float> amplitudes;
    std::optional<QString> reportTitle;
    bool hasPendingRecord = false;
    bool canGenerateReport = false;
    bool isBusy = false;
    bool isDark = false;
    QMap<QString, QString> labels;
    std::optional<QString> errorMessage;
    std::optional<QString> insertionMessage;

    // The wire map: "recorderState" and "durationMs" integers, "amplitudes" 32-bit floats,
    // "reportTitle", "errorMessage", "insertionMessage" texts or null, the four flags, and
    // "labels" a map of texts.
    QVariantMap toMap() const;
    // decodeOverlayPanelState: absent or null values take their defaults; a value of the wrong
    // type, a label that is not a text or a recorder state outside 0 to 2 gives none.
    static std::optional<OverlayPanelState> decode(const QVariant& message);
    // The label, or "" when the host sent none.
    QString label(const QString& key) const { return labels.value(key); }

    bool operator==(const OverlayPanelState&) const = default;
};

} // namespace parlavox::desktop
