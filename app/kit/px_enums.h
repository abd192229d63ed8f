#pragma once

#include "px_glyph.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace parlavox::kit {

// The enumerations of the controls, in declaration order, as QML enumerations
// (`PxButtonKind.App`).

namespace PxButtonKinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxButtonKind)
enum Value { Document, App, Accent, Neutral, Danger };
Q_ENUM_NS(Value)
} // namespace PxButtonKinds
using PxButtonKind = PxButtonKinds::Value;

namespace PxButtonSizes {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxButtonSize)
enum Value { Regular, Row };
Q_ENUM_NS(Value)
} // namespace PxButtonSizes
using PxButtonSize = PxButtonSizes::Value;

namespace PxGlyphButtonKinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxGlyphButtonKind)
enum Value { Primary, Neutral, Danger };
Q_ENUM_NS(Value)
} // namespace PxGlyphButtonKinds
using PxGlyphButtonKind = PxGlyphButtonKinds::Value;

namespace PxGlyphButtonSizes {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxGlyphButtonSize)
enum Value { Regular, Row };
Q_ENUM_NS(Value)
} // namespace PxGlyphButtonSizes
using PxGlyphButtonSize = PxGlyphButtonSizes::Value;

namespace PxRecordSizes {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxRecordSize)
enum Value { Bar, Hero, Panel };
Q_ENUM_NS(Value)
} // namespace PxRecordSizes
using PxRecordSize = PxRecordSizes::Value;

namespace PxBannerTones {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxBannerTone)
enum Value { Info, Warning, Error, Absence };
Q_ENUM_NS(Value)
} // namespace PxBannerTones
using PxBannerTone = PxBannerTones::Value;

namespace PxPillTones {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxPillTone)
enum Value { Neutral, App, Mint };
Q_ENUM_NS(Value)
} // namespace PxPillTones
using PxPillTone = PxPillTones::Value;

namespace PxStatuses {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxStatus)
enum Value { Ready, Working, Waiting, Verifying, Corrupt, Recording };
Q_ENUM_NS(Value)
} // namespace PxStatuses
using PxStatus = PxStatuses::Value;

// What a text field upper-cases as the user types.
namespace PxTextCapitalizations {
Q_NAMESPACE
QML_NAMED_ELEMENT(PxTextCapitalization)
enum Value { None, Words, Sentences, Characters };
Q_ENUM_NS(Value)
} // namespace PxTextCapitalizations
using PxTextCapitalization = PxTextCapitalizations::Value;

} // namespace parlavox::kit
