#pragma once

#include "portable-core/decoderkernels/h264back/H2BackMbPosition.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"

// The per-macroblock step of a kernel whose reconstruction is not yet in the
// unit: it places nothing in the picture, so a call walks and consumes the
// rings exactly as the finished kernel will. `Inter` says whether the kernel
// consumes the motion records of inter macroblocks.
template <bool Inter>
struct H2BackPendingStep {
    static constexpr bool kInter = Inter;

    void operator()(H2BackParams*, const H2BackMbRecord*, const H2BackMotionRecord*, const H2BackMbPosition&) {}
};
