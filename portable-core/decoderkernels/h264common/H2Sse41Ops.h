#pragma once

#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"

struct H2Sse41Ops : H2ScalarOps {
    static constexpr bool kVector = true;
};
