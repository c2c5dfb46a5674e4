#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg1.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg2.h"

#include <type_traits>

// The coefficient rules of the QV_MPEG1 kernels: ISO/IEC 11172-2, or those of
// ISO/IEC 13818-2, whose intra slices here read every vector slot a
// macroblock_type entry or the vector mode word asks for, backward and
// second vectors included (they are read and dropped).
struct QVMpeg1CoefficientRulesMpeg2 : MpegCoefficientRulesMpeg2 {
    static constexpr bool kIntraSliceBackwardVectors = true;
};

template <bool Mpeg2Rules>
using QVMpeg1CoefficientRules = std::conditional_t<Mpeg2Rules, QVMpeg1CoefficientRulesMpeg2, MpegCoefficientRulesMpeg1>;
