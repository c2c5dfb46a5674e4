#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/imageconversion/ResamplingWindows.h"

// The key of a polyphase windowed-sinc filter: its window, L output samples
// (phases) per K input samples, and the taps of each phase. The default spec
// also marks an empty slot of the filter cache.
struct CResamplingFilterSpec {
    WindowFunction mWindow = &HannWindow;
    int32_t mPhaseCount = 0;  // L
    int32_t mStep = 0;        // K
    int32_t mTapCount = 8;

    bool operator==(const CResamplingFilterSpec& other) const = default;

    uint32_t GetHash() const;

    // The cache's mark of a free slot.
    static constexpr CResamplingFilterSpec EmptyKey() { return {}; }

    // The same four fields as atomics, for a cache slot that readers probe
    // without a lock while a writer fills it.
    struct Atomic {
        std::atomic<WindowFunction> mWindow{&HannWindow};
        std::atomic<int32_t> mPhaseCount{0};
        std::atomic<int32_t> mStep{0};
        std::atomic<int32_t> mTapCount{8};

        CResamplingFilterSpec Load() const;
        void Store(const CResamplingFilterSpec& spec);
    };
};
