#pragma once

#include <atomic>
#include <cstdint>

// The kernel units of the converter, by the dispatch kind of a function set.
enum QVKernelUnit : int32_t {
    QVCONVERTER_BASE = 0,
    QVCONVERTER_RESAMPLE = 1,
    QVCONVERTER_ROTATE = 2,
};

// What a kernel unit says of one CPU level it was built for: an enabled word
// (1 in every tag) and a description (unit, build mode, platform, compiler,
// the instruction sets of the level). Every unit is built for level 3 (SSE2
// to SSE4.2) only; the other levels have no tag.
struct QVUnitTag {
    std::atomic<uint32_t> mEnabled{1};
    uint32_t mReserved[3] = {};
    const char* mDescription = nullptr;

    bool IsEnabled() const { return mEnabled.load(std::memory_order_relaxed) != 0; }
};

// The tag of a unit's level (0 to 3), or null. A dispatch kind other than 1
// and 2 names the base unit.
const QVUnitTag* GetUnitTag(int32_t dispatchKind, int level);
// The level a unit prefers (3 for all three).
int GetUnitPreferredLevel(int32_t dispatchKind);
