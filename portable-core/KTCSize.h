#pragma once

#include <string>

struct KTCSize {
    double width = 0.0;
    double height = 0.0;

    // "(width x height)": two significant digits when width is below 100,
    // six otherwise.
    std::string ToString() const;
};
