#pragma once

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVKernelContext.h"
#include "portable-core/logging/CRelayLogger.h"

// Requirements a function set puts on the processor.
enum QVRequirement : int32_t {
    kQVRequiresNothing = 0,  // scalar kernels
    kQVRequiresArm = 12,     // never met on this processor family
    kQVRequiresUnitTag = 100,
    // 1 and 2: that bit of the CPU feature word and the unit tag; any other
    // value: that bit of the feature word alone.
};

// One kernel of the converter: its unit, what it needs of the processor, its
// name for log lines and its entry points by CPU level (only level 3 is
// built). A set whose pointers are all null is empty.
struct QVBasicConverterSet {
    int32_t mDispatchKind = 0;  // QVKernelUnit
    int32_t mRequirement = 0;
    const char* mName = nullptr;
    ConverterFunction mFunctions[4] = {};

    // Whether the kernel of that level (0 to 3) exists and may run here.
    bool IsLevelUsable(int level) const;
    // Whether some level is usable.
    bool IsUsable() const;

    // The kernel for the processor, chosen by the set's unit at its preferred
    // level among the usable levels; null when none. With a logger, the first
    // use of each {kernel, function flags, requested flags} in the process is
    // logged at level 3 (at most 128 of them), and a kernel that lacks some
    // requested flag once more at level 4.
    ConverterFunction PickBestFunction(const CRelayLoggerPtr& logger, int functionFlags, int requestedFlags) const;
};
