#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a conversion shader's name says: "UMVBlit_" (fragment) or
// "UMVConvert_" (kernel), the output layout, the channel count of each
// listed source plane, the texel types, whether the sources are sampled
// (scaled) or read, and whether a colour matrix applies.
struct UMVFunctionVariant {
    enum Layout : int32_t { kBase = 0, kUYVY = 1, kYUYV = 2 };

    bool blit = false;
    Layout layout = kBase;
    int32_t sourcePlaneCount = 0;
    int32_t sourceChannels[4] = {};
    std::string outputType;  // empty for a fragment function
    std::string sourceType;
    bool sample = false;
    bool matrix = false;
};

// Null for a name outside the grammar, with more than four source planes, a
// plane of 0 or more than 4 channels, or a texel type without a name.
std::optional<UMVFunctionVariant> ParseUMVFunctionName(const std::string& name);
