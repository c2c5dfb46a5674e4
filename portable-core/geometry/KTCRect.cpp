/*
 * Joins the texts of position and size, each keeping its own precision.
 */
#include "portable-core/geometry/KTCRect.h"

std::string KTCRect::ToString() const
{
    return "{" + pos.ToString() + ", " + size.ToString() + "}";
}
