#pragma once

#include <cstdint>
#include <set>

// A resolution with its frame rate, as the capabilities file lists them.
struct KTAVResolutionEntry {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    float mFrameRate = 0;

    // Width x height in 32 bits (wrapping as two's complement).
    int32_t PixelCount() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(mWidth) * static_cast<uint32_t>(mHeight));
    }
};

// Orders by pixel count; entries with the same count are equal, so a set
// holds one per count.
struct KTAVResolutionEntryLess {
    bool operator()(const KTAVResolutionEntry& a, const KTAVResolutionEntry& b) const
    {
        return a.PixelCount() < b.PixelCount();
    }
};

using KTAVResolutionSet = std::set<KTAVResolutionEntry, KTAVResolutionEntryLess>;
