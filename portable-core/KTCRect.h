#pragma once

#include "portable-core/KTCPoint.h"
#include "portable-core/KTCSize.h"

#include <string>

struct KTCRect {
    KTCPoint pos;
    KTCSize size;

    // "{(x, y), (width x height)}"
    std::string ToString() const;
};
