/*
 * Builds a descriptor's short text form from its id, kind name and file name.
 */
#include "app/models/model_descriptor.h"

namespace parlavox::models {

QString ModelDescriptor::toString() const
{
    return QStringLiteral("ModelDescriptor(") + id + QStringLiteral(", ") + modelKindName(kind) + QStringLiteral(", ")
        + fileName + QStringLiteral(")");
}

} // namespace parlavox::models
