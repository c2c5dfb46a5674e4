#pragma once

#include "portable-core/decoderkernels/h264common/H2KernelKind.h"

// The build-time axes of one H.264 slice kernel: the kind (entropy coder,
// slice kind, structure), where the results go (Sink: pixels or records) and
// the sample arithmetic (Ops: the scalar reference or a vector form). Every
// layer is a template on the configuration, so the instances of different
// vector forms share no code.
template <H2KernelKind Kind, class SinkPolicy, class OpsPolicy>
struct H2KernelConfig {
    static constexpr H2KernelKind kKind = Kind;
    static constexpr bool kCabac = H2KernelKindIsCabac(Kind);
    static constexpr bool kMbaff = H2KernelKindIsMbaff(Kind);
    // 0 I, 1 P, 2 B spatial, 3 B temporal.
    static constexpr int kSliceKind = static_cast<int>(Kind) & 3;
    using Sink = SinkPolicy;
    using Ops = OpsPolicy;
};
