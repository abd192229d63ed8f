#pragma once

#include "runner/x11_display.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

#include <string>

namespace parlavox::runner {

// Types text with XTest. Characters on the keyboard's first two levels use their own keys
// (with Shift for the second); every other character gets a spare keycode (one without any
// symbol) that is remapped to it, the same symbol on both levels so that Shift never matters.
// A batch is planned and mapped as a whole before any of its keys is pressed, and
// restoreKeymap() gives every spare keycode back (the destructor does it too).
//
// A target reads the keyboard mapping only when it handles the mapping-change event queued
// before the keys, so a keycode already typed with must not be remapped, and the mapping must
// not be restored, before the target has handled those keys: the caller waits for the
// target's answer to a ping sent after them in both cases.
class KeyTyper {
public:
    struct Stroke {
        unsigned keycode = 0;
        bool shift = false;
    };
    struct Batch {
        QVector<Stroke> strokes; // one per character, in order
        QVector<QPair<unsigned, XKeySym>> remaps;
        bool remapsTypedKeycode = false; // a remap takes a keycode that earlier batches typed with
    };

    explicit KeyTyper(X11Display& display);
    ~KeyTyper();
    KeyTyper(const KeyTyper&) = delete;
    KeyTyper& operator=(const KeyTyper&) = delete;

    // The keysym that types the character ('\n' is Return, '\t' Tab).
    static XKeySym keysymFor(char32_t character);

    int spareKeycodeCount() const { return spare_.size(); }
    // Plans up to maxCharacters characters of text from index `from`; fewer when the spare
    // keycodes run out. An empty batch means a character cannot be typed at all.
    Batch plan(const std::u32string& text, size_t from, int maxCharacters);
    // Maps the batch's spare keycodes (one request each) and waits for the server.
    void applyRemaps(const Batch& batch);
    // Presses and releases the batch's keys and waits until the server has sent them.
    void type(const Batch& batch);
    // Presses the stroke while Control is held (the paste chord).
    bool typeWithControl(XKeySym keysym);
    bool hasRemapped() const;
    void restoreKeymap();

private:
    std::optional<Stroke> existingStroke(XKeySym keysym) const;
    // Sends the current symbols of the spare keycodes around the changed ones to the server.
    void writeMapping(const QSet<unsigned>& changed);

    X11Display& display_;
    bool useExistingKeys_ = true;
    unsigned shiftKeycode_ = 0;
    unsigned controlKeycode_ = 0;
    QHash<XKeySym, Stroke> existing_;
    QVector<unsigned> spare_;
    QHash<unsigned, XKeySym> spareSymbol_; // what each spare keycode is mapped to now (0: nothing)
    QHash<unsigned, bool> typedWith_;      // spare keycodes pressed since they were last mapped
};

} // namespace parlavox::runner
