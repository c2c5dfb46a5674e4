#pragma once

#include <cstdint>

// The layout signature every H.264 kernel unit reports: the count, then the
// twenty constants that identify the layout of the records the units share.
inline constexpr uint32_t kH2LayoutSignatureCount = 20;
inline constexpr uint32_t kH2LayoutSignature[kH2LayoutSignatureCount] = {
    4, 4, 40, 384, 14312, 32, 48, 32, 16, 32, 816, 880, 64, 112, 96, 1680, 1864, 1152, 3016, 144,
};
