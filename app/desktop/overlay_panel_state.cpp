/*
 * Converts the panel state to a map of plain values and back. toMap() and decode() share the key
 * constants below, so both directions stay in step, and toMap() picks value types that the strict
 * readers accept. Those readers throw std::logic_error on a wrong type; decode() catches it and
 * gives up the whole message, so a caller gets a complete state or none. A new field needs a key,
 * an entry in toMap() and a read in decode().
 */
#include "app/desktop/overlay_panel_state.h"

#include "app/desktop/native_channel.h"

#include <limits>
#include <stdexcept>

namespace parlavox::desktop {

namespace {
const QString wireRecorderState = QStringLiteral("recorderState");
const QString wireDuration = QStringLiteral("durationMs");
const QString wireAmplitudes = QStringLiteral("amplitudes");
const QString wireReportTitle = QStringLiteral("reportTitle");
const QString wireHasPendingRecord = QStringLiteral("hasPendingRecord");
const QString wireCanGenerateReport = QStringLiteral("canGenerateReport");
const QString wireIsBusy = QStringLiteral("isBusy");
const QString wireIsDark = QStringLiteral("isDark");
const QString wireLabels = QStringLiteral("labels");
const QString wireErrorMessage = QStringLiteral("errorMessage");
const QString wireInsertionMessage = QStringLiteral("insertionMessage");

// Covers both a missing key, which QVariantMap::value() returns as an invalid QVariant, and an
// explicit null.
bool isAbsent(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// The exception carries just the key, since decode() catches it and drops the text.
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
        // A value above 9223372036854775807 would turn negative in the conversion, so it is
        // refused first.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) wrongType(key);
        return value.toLongLong();
    default: wrongType(key);
    }
}

QList<float> optionalFloats(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (isAbsent(value)) return {};
    // toMap() stores the samples as a QList<float>; a map that still holds that type is read in
    // one step, and a generic list is checked item by item below.
    if (value.metaType() == QMetaType::fromType<QList<float>>()) return value.value<QList<float>>();
    if (value.typeId() != QMetaType::QVariantList) wrongType(key);
    QList<float> floats;
    for (const QVariant& item : value.toList()) {
        // Integers are refused as well: a list holding 0.5 and the integer 1 fails as a whole.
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

// An absent text is written as a null under its key instead of being left out; optionalText()
// reads it back as std::nullopt.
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
    // Reached only by a number cast to the enum that matches none of its enumerators.
    return {};
}

QVariantMap OverlayPanelState::toMap() const
{
    QVariantMap labelMap;
    // The labels are copied into a QVariantMap because optionalLabels() rejects other map types,
    // QMap<QString, QString> among them.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) labelMap.insert(it.key(), it.value());
    // The casts matter: the enum becomes an Int and the duration a LongLong, two types that
    // optionalInteger() accepts.
    return {
        {wireRecorderState, int(recorderState)},
        {wireDuration, qint64(duration.count())},
        {wireAmplitudes, QVariant::fromValue(amplitudes)},
        {wireReportTitle, textOrNull(reportTitle)},
        {wireHasPendingRecord, hasPendingRecord},
        {wireCanGenerateReport, canGenerateReport},
        {wireIsBusy, isBusy},
        {wireIsDark, isDark},
        {wireLabels, labelMap},
        {wireErrorMessage, textOrNull(errorMessage)},
        {wireInsertionMessage, textOrNull(insertionMessage)},
    };
}

std::optional<OverlayPanelState> OverlayPanelState::decode(const QVariant& message)
{
    if (message.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = message.toMap();
    try {
        OverlayPanelState state;
        const qint64 recorderState = optionalInteger(map, wireRecorderState);
        // The range is checked on the wide integer before the cast, so -1 and 3 are refused. The
        // upper bound relies on paused being the last enumerator.
        if (recorderState < 0 || recorderState > qint64(OverlayRecorderState::paused)) return std::nullopt;
        state.recorderState = OverlayRecorderState(recorderState);
        state.duration = std::chrono::milliseconds(optionalInteger(map, wireDuration));
        state.amplitudes = optionalFloats(map, wireAmplitudes);
        state.reportTitle = optionalText(map, wireReportTitle);
        state.hasPendingRecord = optionalBool(map, wireHasPendingRecord);
        state.canGenerateReport = optionalBool(map, wireCanGenerateReport);
        state.isBusy = optionalBool(map, wireIsBusy);
        state.isDark = optionalBool(map, wireIsDark);
        state.labels = optionalLabels(map, wireLabels);
        state.errorMessage = optionalText(map, wireErrorMessage);
        state.insertionMessage = optionalText(map, wireInsertionMessage);
        return state;
    } catch (const std::logic_error&) {
        // optionalBool() and optionalText() throw the same type as the local readers, so this one
        // handler covers every field, and the half-filled state is discarded.
        return std::nullopt;
    }
}

} // namespace parlavox::desktop
