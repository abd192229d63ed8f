/*
 * Types text through XTest, lending spare keycodes to characters that the layout's own keys cannot
 * give. readKeyboard() sorts the keycodes into existing strokes and spare slots, plan() picks a
 * stroke per character, applyRemaps() sends the symbols the plan needs, and type() presses the
 * keys. That order matters, because a key pressed before its symbol is mapped types something
 * else. slotSymbol_ says what a slot types, typedWith_ which slots are locked until confirmRead()
 * or the next delivery, and held_ what the server was told.
 */
#include "runner/key_typer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace parlavox::runner {

KeyTyper::KeyTyper(X11Display& display) : display_(display)
{
    readKeyboard();
}

KeyTyper::~KeyTyper()
{
    restoreKeymap();
}

void KeyTyper::beginDelivery()
{
    readKeyboard();
    // An earlier delivery ended before this one started: its target has had that time.
    typedWith_.clear();
}

// Slots are numbered by position in spare_, so a changed layout can shift them: the old tables are
// taken out first and their entries carried over by keycode.
void KeyTyper::readKeyboard()
{
    Display* dpy = display_.handle();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(dpy, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* symbols = XGetKeyboardMapping(dpy, minKeycode, maxKeycode - minKeycode + 1, &perKeycode);
    XModifierKeymap* modifiers = XGetModifierMapping(dpy);
    QSet<unsigned> modifierKeycodes;
    // Unused entries of the modifier map are zero. A keycode bound to a modifier is not spare even
    // without a symbol, as pressing it would change the modifier state.
    for (int i = 0; modifiers && i < 8 * modifiers->max_keypermod; ++i) {
        if (modifiers->modifiermap[i]) modifierKeycodes.insert(modifiers->modifiermap[i]);
    }
    if (modifiers) XFreeModifiermap(modifiers);
    auto symbolAt = [&](int keycode, int index) -> XKeySym {
        return symbols && index < perKeycode ? symbols[(keycode - minKeycode) * perKeycode + index] : NoSymbol;
    };

    // Spare keycodes: those without any symbol, and those still holding what this typer gave
    // them (a new layout clears them).
    const QHash<unsigned, QPair<XKeySym, XKeySym>> held = std::exchange(held_, {});
    const QVector<unsigned> before = std::exchange(spare_, {});
    const QVector<XKeySym> beforeSymbols = std::exchange(slotSymbol_, {});
    const QSet<int> beforeTyped = std::exchange(typedWith_, {});
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        if (modifierKeycodes.contains(keycode)) continue;
        const auto mine = held.constFind(keycode);
        // Both levels must still read as they were written. If something else replaced either, the
        // keycode counts as spare only when it is empty.
        const bool stillMine = mine != held.cend() && symbolAt(keycode, 0) == mine->first
            && symbolAt(keycode, 1) == mine->second;
        bool empty = true;
        for (int i = 0; i < perKeycode && empty; ++i) empty = symbolAt(keycode, i) == NoSymbol;
        if (!stillMine && !empty) continue;
        const qsizetype index = spare_.size();
        spare_.append(keycode);
        slotSymbol_ << 0 << 0;
        const qsizetype old = before.indexOf(keycode);
        if (!stillMine || old < 0) continue;
        held_.insert(keycode, *mine);
        // Example: a keycode that moves from index 3 to 4 in spare_ takes its slots 6 and 7 to 8
        // and 9, with their typed marks.
        for (int level = 0; level < 2; ++level) {
            slotSymbol_[2 * index + level] = beforeSymbols.at(2 * old + level);
            if (beforeTyped.contains(int(2 * old + level))) typedWith_.insert(int(2 * index + level));
        }
    }

    // Levels 1 and 2 of the first group; the first level wins over the second.
    existing_.clear();
    for (int level = 0; level < 2 && level < perKeycode; ++level) {
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
            // A symbol on a spare keycode would go stale at its next remap, so existing_ holds
            // only the layout's own keys.
            if (spare_.contains(keycode)) continue;
            const XKeySym symbol = symbolAt(keycode, level);
            if (symbol != NoSymbol && !existing_.contains(symbol)) {
                existing_.insert(symbol, Stroke{static_cast<unsigned>(keycode), level == 1});
            }
        }
    }
    if (symbols) XFree(symbols);

    // XKeysymToKeycode gives 0 when no key has the symbol. Without Shift, plan() keeps to the
    // first levels of spare keycodes; without Control, typeWithControl() returns false.
    shiftKeycode_ = XKeysymToKeycode(dpy, XK_Shift_L);
    controlKeycode_ = XKeysymToKeycode(dpy, XK_Control_L);
    // Another layout group than the first makes the first group's symbols wrong: spare
    // keycodes (one group only) type the same in every group.
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    useExistingKeys_ = state.group == 0 && shiftKeycode_ != 0;
}

XKeySym KeyTyper::keysymFor(char32_t character)
{
    if (character == U'\n') return XK_Return;
    if (character == U'\t') return XK_Tab;
    // Latin-1 keysyms equal the character code, so U+00E9 is 0xe9; the rest carry the Unicode
    // flag, so U+20AC becomes 0x010020ac.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff)) return character;
    return 0x01000000 | character;
}

std::optional<KeyTyper::Stroke> KeyTyper::existingStroke(XKeySym keysym) const
{
    if (!useExistingKeys_) return std::nullopt;
    const auto found = existing_.constFind(keysym);
    if (found == existing_.cend()) return std::nullopt;
    return *found;
}

// Works on copies of the slot tables, so a dropped plan leaves nothing behind. Example with one
// spare keycode, a Shift key and three different characters the keyboard lacks: they get slot 0,
// slot 1 and none, so the batch ends after two with waitsForRead set. After confirmRead(),
// planning from index 2 gives the third slot 0.
KeyTyper::Batch KeyTyper::plan(const std::u32string& text, size_t from, int maxCharacters)
{
    Batch batch;
    QVector<XKeySym> planned = slotSymbol_;
    QSet<int> inUse = typedWith_; // slots that must keep their symbol
    // First levels first: they need no Shift.
    QVector<int> order;
    // With two spare keycodes the order is 0, 2, 1, 3; without a Shift key it is 0, 2.
    for (int level = 0; level < 2 && shiftKeycode_ != 0; ++level) {
        for (int slot = level; slot < planned.size(); slot += 2) order.append(slot);
    }
    if (shiftKeycode_ == 0) {
        for (int slot = 0; slot < planned.size(); slot += 2) order.append(slot);
    }
    for (size_t i = from; i < text.size() && batch.strokes.size() < maxCharacters; ++i) {
        const XKeySym keysym = keysymFor(text[i]);
        if (const auto stroke = existingStroke(keysym)) {
            batch.strokes.append(*stroke);
            continue;
        }
        // The slot that holds it already, else a free one, else one no unread key was typed with.
        int chosen = int(planned.indexOf(keysym));
        // The symbol may sit on a second level that has become unreachable because Shift has no
        // key now; it then needs another slot.
        if (chosen < 0 || !order.contains(chosen)) {
            chosen = -1;
            for (int slot : order) {
                if (planned.at(slot) == 0) {
                    chosen = slot;
                    break;
                }
            }
        }
        if (chosen < 0) {
            // inUse also holds the slots chosen earlier in this batch: all remaps are sent before
            // the first key, so a slot given away twice would turn the earlier character into the
            // later one.
            for (int slot : order) {
                if (!inUse.contains(slot)) {
                    chosen = slot;
                    break;
                }
            }
        }
        if (chosen < 0) {
            // Strokes planned so far stay in the batch. With no slot at all, waiting would not
            // help, so the flag stays false.
            batch.waitsForRead = !order.isEmpty();
            break;
        }
        if (planned.at(chosen) != keysym) {
            batch.remaps.append({chosen, keysym});
            planned[chosen] = keysym;
        }
        inUse.insert(chosen);
        batch.strokes.append(strokeOf(chosen));
    }
    return batch;
}

QPair<XKeySym, XKeySym> KeyTyper::keycodeSymbols(qsizetype spareIndex) const
{
    const XKeySym first = slotSymbol_.at(2 * spareIndex);
    const XKeySym second = slotSymbol_.at(2 * spareIndex + 1);
    // Alone, the symbol takes both levels: a Shift held by the user changes nothing.
    return {first, second != 0 ? second : first};
}

void KeyTyper::writeMapping(const QSet<qsizetype>& changed)
{
    // One request per run of adjacent spare keycodes that holds a change: every request makes
    // the server notify every client (window manager included), which then reads the keyboard
    // mapping anew. The other keycodes of the run keep their symbols.
    for (qsizetype start = 0; start < spare_.size();) {
        // Example: with spare keycodes 93, 97 and 98 and a change on 98, one request covers 97 and
        // 98 and none is sent for 93.
        qsizetype end = start + 1;
        while (end < spare_.size() && spare_.at(end) == spare_.at(end - 1) + 1) ++end;
        bool touched = false;
        for (qsizetype i = start; i < end && !touched; ++i) touched = changed.contains(i);
        if (touched) {
            QVector<KeySym> symbols;
            for (qsizetype i = start; i < end; ++i) {
                const auto [first, second] = keycodeSymbols(i);
                symbols << first << second;
                // plan() fills second levels only once the first ones are taken, so an empty first
                // level means the whole keycode is empty.
                if (first != 0) {
                    held_.insert(spare_.at(i), {first, second});
                } else {
                    held_.remove(spare_.at(i));
                }
            }
            XChangeKeyboardMapping(display_.handle(), static_cast<int>(spare_.at(start)), 2, symbols.data(),
                                   static_cast<int>(end - start));
        }
        start = end;
    }
}

void KeyTyper::applyRemaps(const Batch& batch)
{
    if (batch.remaps.isEmpty()) return;
    QSet<qsizetype> changed;
    for (const auto& [slot, keysym] : batch.remaps) {
        // A slot the target may still read a key of never changes.
        Q_ASSERT(!typedWith_.contains(slot));
        slotSymbol_[slot] = keysym;
        changed.insert(slot / 2);
    }
    writeMapping(changed);
    XSync(display_.handle(), False);
}

void KeyTyper::type(const Batch& batch)
{
    Display* dpy = display_.handle();
    for (const Stroke& stroke : batch.strokes) {
        if (stroke.shift) XTestFakeKeyEvent(dpy, shiftKeycode_, True, CurrentTime);
        XTestFakeKeyEvent(dpy, stroke.keycode, True, CurrentTime);
        XTestFakeKeyEvent(dpy, stroke.keycode, False, CurrentTime);
        if (stroke.shift) XTestFakeKeyEvent(dpy, shiftKeycode_, False, CurrentTime);
        // Only spare keycodes are recorded, since the layout's keys are not remapped. Spare index
        // 4 typed with Shift marks slot 9.
        if (const qsizetype index = spare_.indexOf(stroke.keycode); index >= 0) {
            typedWith_.insert(int(2 * index + (stroke.shift ? 1 : 0)));
        }
    }
    XSync(dpy, False);
}

bool KeyTyper::typeWithControl(XKeySym keysym)
{
    if (controlKeycode_ == 0) return false;
    std::optional<Stroke> stroke = existingStroke(keysym);
    if (!stroke) {
        // plan() takes a character; a printable Latin-1 keysym such as v (0x76) passes through
        // keysymFor() unchanged. An empty batch returns false before any key is pressed.
        const Batch batch = plan(std::u32string(1, static_cast<char32_t>(keysym)), 0, 1);
        if (batch.strokes.isEmpty()) return false;
        applyRemaps(batch);
        stroke = batch.strokes.first();
    }
    Display* dpy = display_.handle();
    XTestFakeKeyEvent(dpy, controlKeycode_, True, CurrentTime);
    if (stroke->shift) XTestFakeKeyEvent(dpy, shiftKeycode_, True, CurrentTime);
    XTestFakeKeyEvent(dpy, stroke->keycode, True, CurrentTime);
    XTestFakeKeyEvent(dpy, stroke->keycode, False, CurrentTime);
    if (stroke->shift) XTestFakeKeyEvent(dpy, shiftKeycode_, False, CurrentTime);
    XTestFakeKeyEvent(dpy, controlKeycode_, False, CurrentTime);
    if (const qsizetype index = spare_.indexOf(stroke->keycode); index >= 0) {
        typedWith_.insert(int(2 * index + (stroke->shift ? 1 : 0)));
    }
    XSync(dpy, False);
    return true;
}

// Zeroes the slots before sending them, so the mapped keycodes get NoSymbol on both levels and
// leave held_. With nothing mapped, no request is sent.
void KeyTyper::restoreKeymap()
{
    QSet<qsizetype> changed;
    for (qsizetype slot = 0; slot < slotSymbol_.size(); ++slot) {
        if (slotSymbol_.at(slot) == 0) continue;
        slotSymbol_[slot] = 0;
        changed.insert(slot / 2);
    }
    typedWith_.clear();
    if (changed.isEmpty()) return;
    writeMapping(changed);
    XSync(display_.handle(), False);
}

} // namespace parlavox::runner
