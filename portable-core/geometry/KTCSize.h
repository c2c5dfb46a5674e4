#pragma once

#include <string>

class TJSON;

struct KTCSize {
    double width = 0.0;
    double height = 0.0;

    // "(width x height)": two significant digits when width is below 100,
    // six otherwise.
    std::string ToString() const;

    // An object with "width" and "height" as double members; a missing member reads as 0.
    // Defined with the JSON library (portable_core_json).
    TJSON ToJSON() const;
    void FromJSON(const TJSON& json);
};
