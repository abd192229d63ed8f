#pragma once

#include "app/core/hotkey_chord.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace parlavox::screens {

// The logical key id of a Qt key (the ids the stored chord uses: a = 97, F1 = 0x100000801...),
// none for a key without one.
std::optional<qint64> logicalKeyIdOfQtKey(int qtKey);
// Control, Alt, Shift, Meta/Super and AltGr never become the key of a chord.
bool isHotkeyModifierKey(int qtKey);
// The candidate chord of a key press: none when the key is outside the hot-key table.
std::optional<core::HotkeyChord> chordFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers);
// Why the candidate cannot be used: "hotkeyCaptureUnsupportedKey", "hotkeyCapturePasteChord",
// "hotkeyCaptureNeedsModifier", or empty when it can be confirmed.
QString chordProblemKey(const std::optional<core::HotkeyChord>& candidate);

// The state of the hot-key capture dialog: the last chord pressed and why it is refused.
class HotkeyCaptureDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings")
    Q_PROPERTY(QString preview READ preview NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)

public:
    explicit HotkeyCaptureDialogState(core::HotkeyChord start, QObject* parent = nullptr);

    // Every key event of the dialog: releases, repeats and modifiers alone are ignored, Escape
    // asks to close without a chord, any other key replaces the candidate. True for Escape.
    Q_INVOKABLE bool handleKey(int qtKey, int modifiers, bool autoRepeat);

    std::optional<core::HotkeyChord> candidate() const { return candidate_; }
    QString preview() const;
    QString problem() const { return problem_; }
    bool canConfirm() const { return candidate_.has_value() && problem_.isEmpty(); }

signals:
    void changed();

private:
    core::HotkeyChord start_;
    std::optional<core::HotkeyChord> candidate_;
    QString problem_;
};

} // namespace parlavox::screens
