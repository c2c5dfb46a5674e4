#pragma once

#include <cstdint>

#include "portable-core/imageconversion/ImagePixelFormat.h"

// A pixel format with the order in which its planes follow one another.
struct CImageFormat {
    int32_t mPixelFormat = kAnyFormat;
    uint32_t mComponentOrder = kComponentOrderNormal;

    uint32_t GetHash() const { return (mComponentOrder << 4) ^ static_cast<uint32_t>(mPixelFormat); }
    bool operator==(const CImageFormat& other) const = default;
};
