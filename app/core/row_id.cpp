/*
 * Makes row ids from random UUIDs, stripped of their braces.
 */
#include "app/core/row_id.h"

#include <QUuid>

namespace parlavox::core {

QString newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace parlavox::core
