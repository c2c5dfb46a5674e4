#pragma once

#include <string>

class TJSON;

struct KTCPoint {
    double x = 0.0;
    double y = 0.0;

    // "(x, y)" at two significant digits: (12.345, 1000) gives "(12, 1e+03)".
    std::string ToString() const;

    // An object with "x" and "y" as double members; a missing member reads as 0.
    // Defined with the JSON library (portable_core_json).
    TJSON ToJSON() const;
    void FromJSON(const TJSON& json);
};
