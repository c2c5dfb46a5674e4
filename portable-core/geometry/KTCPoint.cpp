/*
 * Prints a point through a default-format stream, so large coordinates switch to exponents.
 */
#include "portable-core/geometry/KTCPoint.h"

#include <sstream>

std::string KTCPoint::ToString() const
{
    std::ostringstream text;
    text.precision(2);
    text << "(" << x << ", " << y << ")";
    return text.str();
}
