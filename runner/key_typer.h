#pragma once

#include "runner/x11_display.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

#include <optional>
#include <string>

namespace parlavox::runner {

// Types text with XTest. Characters on the keyboard's first two levels use their own keys
// (with Shift for the second); every other character gets a slot of a spare keycode (one
// without any symbol): its first level, or, once every first level is taken, its second one,
// typed with Shift. A keyboard has few spare keycodes (19 on a usual layout): two slots each.
//
// A target translates a key with the mapping it knows when it handles the key, and some read
// every queued event (mapping changes included) before they handle the keys: a slot typed
// with must keep its symbol until the target has certainly read that key. So each character
// keeps its slot for the whole delivery, and after it: a slot typed with goes to another
// character only once confirmRead() says the target has read its keys, or in a later
// delivery. A batch is planned and mapped as a whole before any of its keys is pressed.
class KeyTyper {
public:
    struct Stroke {
        unsigned keycode = 0;
        bool shift = false;
    };
    struct Batch {
        QVector<Stroke> strokes;             // one per character, in order
        QVector<QPair<int, XKeySym>> remaps; // slot, symbol
        // The batch ends before a character that needs a slot while every slot holds a
        // character typed since the last confirmRead().
        bool waitsForRead = false;
    };

    explicit KeyTyper(X11Display& display);
    // Gives every spare keycode back.
    ~KeyTyper();
    KeyTyper(const KeyTyper&) = delete;
    KeyTyper& operator=(const KeyTyper&) = delete;

    // The keysym that types the character ('\n' is Return, '\t' Tab).
    static XKeySym keysymFor(char32_t character);

    // Reads the keyboard anew (its layout may have changed) and starts a delivery: slots that
    // earlier deliveries typed with may serve other characters now.
    void beginDelivery();
    int slotCount() const { return slotSymbol_.size(); }
    // Plans up to maxCharacters characters of text from index `from`; fewer when the slots run
    // out (waitsForRead). An empty batch that does not wait for a read means a character
    // cannot be typed at all.
    Batch plan(const std::u32string& text, size_t from, int maxCharacters);
    // Maps the batch's spare keycodes (one request per run of them) and waits for the server.
    void applyRemaps(const Batch& batch);
    // Presses and releases the batch's keys and waits until the server has sent them.
    void type(const Batch& batch);
    // Presses the stroke while Control is held (the paste chord).
    bool typeWithControl(XKeySym keysym);
    // The target has read every key typed so far.
    void confirmRead() { typedWith_.clear(); }
    // Gives every spare keycode back; only once their keys were read.
    void restoreKeymap();

private:
    void readKeyboard();
    std::optional<Stroke> existingStroke(XKeySym keysym) const;
    Stroke strokeOf(int slot) const { return Stroke{spare_.at(slot / 2), slot % 2 == 1}; }
    // The two symbols a spare keycode is given for its slots.
    QPair<XKeySym, XKeySym> keycodeSymbols(qsizetype spareIndex) const;
    // Sends the current symbols of the spare keycodes around the changed ones to the server.
    void writeMapping(const QSet<qsizetype>& changed);

    X11Display& display_;
    bool useExistingKeys_ = true;
    unsigned shiftKeycode_ = 0;
    unsigned controlKeycode_ = 0;
    QHash<XKeySym, Stroke> existing_;
    QVector<unsigned> spare_;                       // ascending
    QVector<XKeySym> slotSymbol_;                   // slot 2 i + level of spare_[i]: what it types now (0: nothing)
    QHash<unsigned, QPair<XKeySym, XKeySym>> held_; // what this typer left on each keycode
    QSet<int> typedWith_;                           // slots pressed since the last confirmRead()
};

} // namespace parlavox::runner
