/*
 * Pins the wire form of the two overlay messages: a command, which is a map with one action index,
 * and a panel state, which is a map of eleven keys. Both have to come back equal after toMap and
 * decoding. Decoding is strict and all or nothing: an absent or null value takes its default,
 * whereas one wrong type or an index outside the enumeration rejects the whole message. A rejected
 * command also leaves a log line.
 */
#include "app/desktop/overlay_command.h"
#include "app/desktop/overlay_panel_state.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <limits>

using parlavox::desktop::OverlayAction;
using parlavox::desktop::OverlayCommand;
using parlavox::desktop::OverlayPanelState;
using parlavox::desktop::OverlayRecorderState;

namespace {

// The value keeps the type the caller gave it, so 1, 1u, true and "1" make four different
// messages.
QVariantMap withAction(QVariant action)
{
    return {{"action", action}};
}

TEST(OverlayCommand, ReadsTheActionByIndexAndTreatsAMissingOneAsHello)
{
    struct Case {
        const char* why;
        QVariant message;
        OverlayAction expected;
    };
    // A QVariant holding nullptr and an invalid QVariant are different things to Qt, and both must
    // count as no action. The index may arrive as a signed, unsigned or 64-bit integer.
    const Case cases[] = {
        {"no action key", QVariantMap{}, OverlayAction::hello},
        {"a null action", withAction(QVariant::fromValue(nullptr)), OverlayAction::hello},
        {"an invalid action", withAction(QVariant()), OverlayAction::hello},
        {"index 1", withAction(1), OverlayAction::toggleRecording},
        {"index 2 as a 64-bit integer", withAction(qint64(2)), OverlayAction::transcribe},
        {"index 3", withAction(3), OverlayAction::generateReport},
        {"index 4", withAction(4), OverlayAction::discard},
        {"index 5", withAction(5), OverlayAction::restoreMainWindow},
        {"index 6 unsigned", withAction(6u), OverlayAction::startDrag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto command = OverlayCommand::fromMessage(c.message);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->action, c.expected);
    }
}

TEST(OverlayCommand, EveryActionSurvivesItsWireForm)
{
    // The bound relies on startDrag being the last action; one added after it would go untested
    // until the bound moves.
    for (int index = 0; index <= int(OverlayAction::startDrag); ++index) {
        const OverlayCommand command{OverlayAction(index)};
        EXPECT_EQ(command.toMap(), withAction(index));
        EXPECT_EQ(OverlayCommand::fromMessage(command.toMap()), command);
    }
}

TEST(OverlayCommand, IgnoresMalformedMessagesAndUnknownActionsWithALogLine)
{
    struct Case {
        const char* why;
        QVariant message;
    };
    // The type must be checked before any conversion, because QVariant would turn "1", true and
    // 1.0 into a valid index 1. The range must be checked before narrowing to int: the low 32 bits
    // of 1 << 33 are all zero, so a truncated value would pass as index 0, hello.
    const Case cases[] = {
        {"index 7, one past the last action", withAction(7)},
        {"a negative index", withAction(-1)},
        {"a huge unsigned index", withAction(std::numeric_limits<quint64>::max())},
        {"a 64-bit index beyond int", withAction(qint64(1) << 33)},
        {"a text", withAction("1")},
        {"a boolean", withAction(true)},
        {"a floating-point number", withAction(1.0)},
        {"a list", withAction(QVariantList{1})},
        {"not a map", QVariant(QVariantList{withAction(1)})},
        {"a bare integer", QVariant(1)},
        {"nothing at all", QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh capture for each row keeps a line logged by an earlier row from satisfying this
        // one.
        parlavox::testing::LogCapture log;
        EXPECT_FALSE(OverlayCommand::fromMessage(c.message).has_value());
        EXPECT_TRUE(log.contains("Overlay message ignored")) << log.lines().join("\n").toStdString();
    }
}

// Fills all eleven fields so that one lost on the way shows up in a comparison. The duration is
// 125 s and 4 ms, which rounding to seconds would change, and the amplitudes 0, 0.25 and 1 have
// exact float forms, so they can be compared for equality.
OverlayPanelState fullState()
{
    OverlayPanelState state;
    state.recorderState = OverlayRecorderState::paused;
    state.duration = std::chrono::milliseconds(125'004);
    state.amplitudes = {0.0f, 0.25f, 1.0f};
    state.reportTitle = "Compte rendu";
    state.hasPendingRecord = true;
    state.canGenerateReport = true;
    state.isBusy = true;
    state.isDark = true;
    state.labels = {{"record", "Dicter"}, {"pause", "Pause"}};
    state.errorMessage = "Micro absent";
    state.insertionMessage = "Inséré";
    return state;
}

TEST(OverlayPanelState, SurvivesItsWireFormWithEveryKeyTyped)
{
    const OverlayPanelState state = fullState();
    const QVariantMap map = state.toMap();
    // QVariantMap returns its keys sorted, hence the alphabetical list. A new field must be added
    // here and in fullState.
    EXPECT_EQ(map.keys(),
              QStringList({"amplitudes", "canGenerateReport", "durationMs", "errorMessage", "hasPendingRecord",
                           "insertionMessage", "isBusy", "isDark", "labels", "recorderState", "reportTitle"}));
    EXPECT_EQ(map["recorderState"].typeId(), QMetaType::Int);
    EXPECT_EQ(map["durationMs"].typeId(), QMetaType::LongLong);
    // The amplitudes travel as one typed float list, not as a list of variants; decoding accepts
    // both.
    EXPECT_EQ(map["amplitudes"].metaType(), QMetaType::fromType<QList<float>>());
    EXPECT_EQ(map["labels"].typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(OverlayPanelState::decode(map), state);

    OverlayPanelState empty;
    const QVariantMap emptyMap = empty.toMap();
    EXPECT_TRUE(emptyMap["reportTitle"].isNull()) << "none travels as null";
    EXPECT_TRUE(emptyMap["errorMessage"].isNull());
    EXPECT_EQ(OverlayPanelState::decode(emptyMap), empty);
}

TEST(OverlayPanelState, AbsentOrNullValuesTakeTheirDefaults)
{
    const OverlayPanelState defaults;
    EXPECT_EQ(OverlayPanelState::decode(QVariantMap{}), defaults);
    QVariantMap nulls;
    // Taking the keys from a full state makes sure that each key toMap writes is tried with null.
    for (const QString& key : fullState().toMap().keys()) nulls[key] = QVariant::fromValue(nullptr);
    EXPECT_EQ(OverlayPanelState::decode(nulls), defaults);
    // Amplitudes may also come as a list of numbers.
    const auto decoded = OverlayPanelState::decode(QVariantMap{{"amplitudes", QVariantList{0.5, 1.0f}}});
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->amplitudes, QList<float>({0.5f, 1.0f}));
}

TEST(OverlayPanelState, AWrongTypeOrStateIndexDropsTheWholeMessage)
{
    struct Case {
        const char* why;
        const char* key;
        QVariant value;
    };
    // Valid recorder states run from 0 to 2, so 3 and -1 fall just outside. Nothing is coerced: 0
    // is no false, "true" is no flag, and a number is no title. A container fails through a single
    // bad element, and the integer 1 among the amplitudes is refused although 1.0f is accepted.
    const Case cases[] = {
        {"recorder state 3", "recorderState", 3},
        {"recorder state -1", "recorderState", -1},
        {"recorder state as text", "recorderState", "1"},
        {"recorder state as a floating-point number", "recorderState", 1.0},
        {"recorder state as a boolean", "recorderState", true},
        {"duration as text", "durationMs", "5000"},
        {"duration as a floating-point number", "durationMs", 5000.5},
        {"amplitudes as text", "amplitudes", "0.5"},
        {"amplitudes with a text inside", "amplitudes", QVariantList{0.5, "loud"}},
        {"amplitudes with an integer inside", "amplitudes", QVariantList{0.5, 1}},
        {"a title that is a number", "reportTitle", 12},
        {"a flag that is an integer", "hasPendingRecord", 1},
        {"a flag that is text", "canGenerateReport", "true"},
        {"busy as a number", "isBusy", 0},
        {"dark as text", "isDark", "yes"},
        {"labels that are a list", "labels", QVariantList{"record"}},
        {"a label that is not text", "labels", QVariantMap{{"record", "Dicter"}, {"pause", 2}}},
        {"an error message that is a boolean", "errorMessage", false},
        {"an insertion message that is a map", "insertionMessage", QVariantMap{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each row starts from a complete, decodable map and spoils one key, so a rejection can
        // only come from that key.
        QVariantMap map = fullState().toMap();
        map[c.key] = c.value;
        EXPECT_FALSE(OverlayPanelState::decode(map).has_value());
    }
    EXPECT_FALSE(OverlayPanelState::decode(QVariant("state")).has_value()) << "not a map";
    EXPECT_FALSE(OverlayPanelState::decode(QVariant()).has_value());
}

} // namespace
