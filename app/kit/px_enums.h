#pragma once

#include "px_glyph.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {

// The enumerations of the controls, in declaration order, as QML enumerations
// (`PxButtonKind.App`). PARLAVOX_PX_ENUM(Space, Name, values...) declares `enum Value` in the
// namespace Space, registers it in QML as Name and names it Name in C++.
#define PARLAVOX_PX_ENUM(Space, Name, ...)                                                                             \
    namespace Space {                                                                                                  \
    Q_NAMESPACE                                                                                                        \
    QML_NAMED_ELEMENT(Name)                                                                                            \
    enum Value { __VA_ARGS__ };                                                                                        \
    Q_ENUM_NS(Value)                                                                                                   \
    }                                                                                                                  \
    using Name = Space::Value;

PARLAVOX_PX_ENUM(PxButtonKinds, PxButtonKind, Document, App, Accent, Neutral, Danger)
PARLAVOX_PX_ENUM(PxButtonSizes, PxButtonSize, Regular, Row)
PARLAVOX_PX_ENUM(PxGlyphButtonKinds, PxGlyphButtonKind, Primary, Neutral, Danger)
PARLAVOX_PX_ENUM(PxGlyphButtonSizes, PxGlyphButtonSize, Regular, Row)
PARLAVOX_PX_ENUM(PxRecordSizes, PxRecordSize, Bar, Hero, Panel)
PARLAVOX_PX_ENUM(PxBannerTones, PxBannerTone, Info, Warning, Error, Absence)
PARLAVOX_PX_ENUM(PxPillTones, PxPillTone, Neutral, App, Mint)
PARLAVOX_PX_ENUM(PxStatuses, PxStatus, Ready, Working, Waiting, Verifying, Corrupt, Recording)

// What a text field upper-cases as the user types.
PARLAVOX_PX_ENUM(PxTextCapitalizations, PxTextCapitalization, None, Words, Sentences, Characters)

} // namespace parlavox::kit
