/*
 * Formats a size as text; the width alone picks the precision, so 50 by 1234.5 gives
 * "(50x1.2e+03)".
 */
#include "portable-core/geometry/KTCSize.h"

#include <sstream>

std::string KTCSize::ToString() const
{
    std::ostringstream text;
    if (width < 100)
        text.precision(2);
    text << "(" << width << "x" << height << ")";
    return text.str();
}
