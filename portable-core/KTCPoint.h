#pragma once

#include <string>

struct KTCPoint {
    double x = 0.0;
    double y = 0.0;

    // "(x, y)" at two significant digits: (12.345, 1000) gives "(12, 1e+03)".
    std::string ToString() const;
};
