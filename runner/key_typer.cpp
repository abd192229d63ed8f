#include "runner/key_typer.h"

#include <QSet>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace parlavox::runner {

KeyTyper::KeyTyper(X11Display& display) : display_(display)
{
    Display* dpy = display_.handle();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(dpy, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* symbols = XGetKeyboardMapping(dpy, minKeycode, maxKeycode - minKeycode + 1, &perKeycode);
    XModifierKeymap* modifiers = XGetModifierMapping(dpy);
    QSet<unsigned> modifierKeycodes;
    for (int i = 0; modifiers && i < 8 * modifiers->max_keypermod; ++i) {
        if (modifiers->modifiermap[i]) modifierKeycodes.insert(modifiers->modifiermap[i]);
    }
    if (modifiers) XFreeModifiermap(modifiers);

    // Levels 1 and 2 of the first group; the first level wins over the second.
    for (int level = 0; level < 2 && level < perKeycode; ++level) {
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
            const KeySym symbol = symbols[(keycode - minKeycode) * perKeycode + level];
            if (symbol != NoSymbol && !existing_.contains(symbol)) {
                existing_.insert(symbol, Stroke{static_cast<unsigned>(keycode), level == 1});
            }
        }
    }
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        bool empty = true;
        for (int i = 0; i < perKeycode && empty; ++i)
            empty = symbols[(keycode - minKeycode) * perKeycode + i] == NoSymbol;
        if (empty && !modifierKeycodes.contains(keycode)) {
            spare_.append(keycode);
            spareSymbol_.insert(keycode, 0);
        }
    }
    if (symbols) XFree(symbols);

    shiftKeycode_ = XKeysymToKeycode(dpy, XK_Shift_L);
    controlKeycode_ = XKeysymToKeycode(dpy, XK_Control_L);
    // Another layout group than the first makes the first group's symbols wrong: spare
    // keycodes (one group only) type the same in every group.
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    useExistingKeys_ = state.group == 0 && shiftKeycode_ != 0;
}

KeyTyper::~KeyTyper()
{
    restoreKeymap();
}

XKeySym KeyTyper::keysymFor(char32_t character)
{
    if (character == U'\n') return XK_Return;
    if (character == U'\t') return XK_Tab;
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

KeyTyper::Batch KeyTyper::plan(const std::u32string& text, size_t from, int maxCharacters)
{
    Batch batch;
    QHash<XKeySym, unsigned> assigned; // spare keycodes this batch relies on
    QHash<unsigned, XKeySym> planned = spareSymbol_;
    for (size_t i = from; i < text.size() && batch.strokes.size() < maxCharacters; ++i) {
        const XKeySym keysym = keysymFor(text[i]);
        if (const auto stroke = existingStroke(keysym)) {
            batch.strokes.append(*stroke);
            continue;
        }
        if (const auto found = assigned.constFind(keysym); found != assigned.cend()) {
            batch.strokes.append(Stroke{*found, false});
            continue;
        }
        // A spare keycode already mapped to it, else a free one, else one this batch does not use.
        std::optional<unsigned> chosen;
        for (unsigned keycode : spare_) {
            if (planned.value(keycode) == keysym) chosen = keycode;
        }
        bool needsRemap = false;
        if (!chosen) {
            for (unsigned keycode : spare_) {
                if (planned.value(keycode) == 0) {
                    chosen = keycode;
                    break;
                }
            }
            needsRemap = chosen.has_value();
        }
        if (!chosen) {
            const QList<unsigned> inUse = assigned.values();
            for (unsigned keycode : spare_) {
                if (!inUse.contains(keycode)) {
                    chosen = keycode;
                    break;
                }
            }
            needsRemap = chosen.has_value();
        }
        if (!chosen) break; // every spare keycode serves this batch already
        if (needsRemap) {
            batch.remaps.append({*chosen, keysym});
            planned.insert(*chosen, keysym);
            if (typedWith_.value(*chosen)) batch.remapsTypedKeycode = true;
        }
        assigned.insert(keysym, *chosen);
        batch.strokes.append(Stroke{*chosen, false});
    }
    return batch;
}

void KeyTyper::writeMapping(const QSet<unsigned>& changed)
{
    // One request per run of adjacent spare keycodes that holds a change: every request makes
    // the server notify every client (window manager included), which then reads the keyboard
    // mapping anew.
    for (qsizetype start = 0; start < spare_.size();) {
        qsizetype end = start + 1;
        while (end < spare_.size() && spare_.at(end) == spare_.at(end - 1) + 1) ++end;
        bool touched = false;
        for (qsizetype i = start; i < end && !touched; ++i) touched = changed.contains(spare_.at(i));
        if (touched) {
            QVector<KeySym> symbols;
            for (qsizetype i = start; i < end; ++i) {
                const KeySym symbol = spareSymbol_.value(spare_.at(i));
                symbols << symbol << symbol;
            }
            XChangeKeyboardMapping(display_.handle(), static_cast<int>(spare_.at(start)), 2, symbols.data(),
                                   static_cast<int>(end - start));
        }
        start = end;
    }
}

void KeyTyper::applyRemaps(const Batch& batch)
{
    QSet<unsigned> changed;
    for (const auto& [keycode, keysym] : batch.remaps) {
        spareSymbol_.insert(keycode, keysym);
        typedWith_.insert(keycode, false);
        changed.insert(keycode);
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
        if (spareSymbol_.contains(stroke.keycode)) typedWith_.insert(stroke.keycode, true);
    }
    XSync(dpy, False);
}

bool KeyTyper::typeWithControl(XKeySym keysym)
{
    if (controlKeycode_ == 0) return false;
    const std::u32string key(1, static_cast<char32_t>(keysym));
    std::optional<Stroke> stroke = existingStroke(keysym);
    if (!stroke) {
        const Batch batch = plan(key, 0, 1);
        if (batch.strokes.isEmpty()) return false;
        applyRemaps(batch);
        stroke = batch.strokes.first();
    }
    Display* dpy = display_.handle();
    XTestFakeKeyEvent(dpy, controlKeycode_, True, CurrentTime);
    XTestFakeKeyEvent(dpy, stroke->keycode, True, CurrentTime);
    XTestFakeKeyEvent(dpy, stroke->keycode, False, CurrentTime);
    XTestFakeKeyEvent(dpy, controlKeycode_, False, CurrentTime);
    if (spareSymbol_.contains(stroke->keycode)) typedWith_.insert(stroke->keycode, true);
    XSync(dpy, False);
    return true;
}

bool KeyTyper::hasRemapped() const
{
    for (const XKeySym symbol : spareSymbol_) {
        if (symbol != 0) return true;
    }
    return false;
}

void KeyTyper::restoreKeymap()
{
    QSet<unsigned> changed;
    for (unsigned keycode : spare_) {
        if (spareSymbol_.value(keycode) == 0) continue;
        spareSymbol_.insert(keycode, 0);
        typedWith_.insert(keycode, false);
        changed.insert(keycode);
    }
    if (changed.isEmpty()) return;
    writeMapping(changed);
    XSync(display_.handle(), False);
}

} // namespace parlavox::runner
