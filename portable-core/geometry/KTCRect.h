#pragma once

#include "portable-core/geometry/KTCPoint.h"
#include "portable-core/geometry/KTCSize.h"

#include <string>

class TJSON;

struct KTCRect {
    KTCPoint pos;
    KTCSize size;

    // "{(x, y), (width x height)}"
    std::string ToString() const;

    // An object with "pos" and "size" objects; reading starts from zeros.
    // Defined with the JSON library (portable_core_json).
    TJSON ToJSON() const;
    void FromJSON(const TJSON& json);
};
