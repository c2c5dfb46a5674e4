#pragma once

#include <cstdint>

// A rectangle in pixels. Empty only when both dimensions are collapsed
// (left >= right and top >= bottom); one collapsed side is not empty.
struct CImageRect {
    double mLeft = 0;
    double mTop = 0;
    double mRight = 0;
    double mBottom = 0;

    bool IsEmpty() const { return mLeft >= mRight && mTop >= mBottom; }
    uint32_t GetHash() const;
    bool operator==(const CImageRect& other) const = default;
};
