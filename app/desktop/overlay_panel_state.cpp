#include "app/desktop/overlay_panel_state.h"

#include "app/desktop/native_channel.h"

#include <limits>
#include <stdexcept>

namespace parlavox::desktop {

namespace {
const QString recorderStateKey = QStringLiteral("recorderState");
const QString durationKey = QStringLiteral("durationMs");
const QString amplitudesKey = QStringLiteral("amplitudes");
const QString reportTitleKey = QStringLiteral("reportTitle");
const QString hasPendingRecordKey = QStringLiteral("hasPendingRecord");
const QString canGenerateReportKey = QStringLiteral("canGenerateReport");
const QString isBusyKey = QStringLiteral("isBusy");
const QString isDarkKey = QStringLiteral("isDark");
const QString labelsKey = QStringLiteral("labels");
const QString errorMessageKey = QStringLiteral("errorMessage");
const QString insertionMessageKey = QStringLiteral("insertionMessage");

bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

[[noreturn]] void wrongType(const QString& key)
{
    throw std::logic_error(key.toStdString());
}

// An integer (not a boolean, not a floating-point number), or the default when absent.
qint64 optionalInteger(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isAbsent(value)) return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) wrongType(key);
        return value.toLongLong();
    default: wrongType(key);
    }
}

QList<float> optionalFloats(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isAbsent(value)) return {};
    if (value.metaType() == QMetaType::fromType<QList<float>>()) return value.value<QList<float>>();
    if (value.typeId() != QMetaType::QVariantList) wrongType(key);
    QList<float> floats;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::Float && item.typeId() != QMetaType::Double) wrongType(key);
        floats << item.toFloat();
    }
    return floats;
}

QMap<QString, QString> optionalLabels(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isAbsent(value)) return {};
    if (value.typeId() != QMetaType::QVariantMap) wrongType(key);
    QMap<QString, QString> labels;
    const QVariantMap entries = value.toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it->typeId() != QMetaType::QString) wrongType(key);
        labels.insert(it.key(), it->toString());
    }
    return labels;
}

QVariant textOrNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}
} // namespace

QString toString(OverlayRecorderState state)
{
    switch (state) {
    case OverlayRecorderState::idle: return QStringLiteral("OverlayRecorderState.idle");
    case OverlayRecorderState::recording: return QStringLiteral("OverlayRecorderState.recording");
    case OverlayRecorderState::paused: return QStringLiteral("OverlayRecorderState.paused");
    }
    return {};
}

QVariantMap OverlayPanelState::toMap() const
{
    QVariantMap labelMap;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) labelMap.insert(it.key(), it.value());
    return {
        {recorderStateKey, int(recorderState)},
        {durationKey, qint64(duration.count())},
        {amplitudesKey, QVariant::fromValue(amplitudes)},
        {reportTitleKey, textOrNull(reportTitle)},
        {hasPendingRecordKey, hasPendingRecord},
        {canGenerateReportKey, canGenerateReport},
        {isBusyKey, isBusy},
        {isDarkKey, isDark},
        {labelsKey, labelMap},
        {errorMessageKey, textOrNull(errorMessage)},
        {insertionMessageKey, textOrNull(insertionMessage)},
    };
}

std::optional<OverlayPanelState> OverlayPanelState::decode(const QVariant& message)
{
    if (message.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = message.toMap();
    try {
        OverlayPanelState state;
        const qint64 recorderState = optionalInteger(map, recorderStateKey);
        if (recorderState < 0 || recorderState > qint64(OverlayRecorderState::paused)) return std::nullopt;
        state.recorderState = OverlayRecorderState(recorderState);
        state.duration = std::chrono::milliseconds(optionalInteger(map, durationKey));
        state.amplitudes = optionalFloats(map, amplitudesKey);
        state.reportTitle = optionalText(map, reportTitleKey);
        state.hasPendingRecord = optionalBool(map, hasPendingRecordKey);
        state.canGenerateReport = optionalBool(map, canGenerateReportKey);
        state.isBusy = optionalBool(map, isBusyKey);
        state.isDark = optionalBool(map, isDarkKey);
        state.labels = optionalLabels(map, labelsKey);
        state.errorMessage = optionalText(map, errorMessageKey);
        state.insertionMessage = optionalText(map, insertionMessageKey);
        return state;
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

} // namespace parlavox::desktop
