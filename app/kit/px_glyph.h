#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {

// The icon vocabulary of the screens; the glyph painter selects its figure by this order.
namespace PxGlyphs {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxGlyph)
enum Glyph { Check, Cross, Pause, Play, ChevronDown, Grip, Pilcrow, More, Download, Redo };
Q_ENUM_NS(Glyph)
} // namespace PxGlyphs
using PxGlyph = PxGlyphs::Glyph;

} // namespace parlavox::kit
