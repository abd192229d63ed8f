/*
 * Builds a one-line description of an arming, in which the token appears only as held or none and
 * a missing formatting reads none.
 */
#include "app/core/dictation_target_arming.h"

namespace parlavox::core {

QString DictationTargetArming::toString() const
{
    return QStringLiteral("DictationTargetArming{policy: ") + enumName(policy) + QStringLiteral(", mode: ")
        + enumName(mode) + QStringLiteral(", formatting: ")
        + (formatting ? enumName(*formatting) : QStringLiteral("none")) + QStringLiteral(", token: ")
        + (token ? QStringLiteral("held") : QStringLiteral("none")) + QStringLiteral("}");
}

} // namespace parlavox::core
