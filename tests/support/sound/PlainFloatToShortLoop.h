#pragma once

#include <cstdint>

// The float-to-16-bit quantizer's rule as a user would write it, a plain loop
// without branches that the compiler vectorises: scale by 32767 in double,
// NaN to 0, above full scale to 32767, at or below -32767 (that is,
// x <= -1.0) to -32768, truncate. The benchmarks time it beside the quantizer
// and the sound tests hold it to the quantizer's samples. Internal linkage,
// so that each benchmark build of it keeps its own instruction set.

namespace sound_test {
namespace {

inline void PlainFloatToShortLoop(int16_t* out, const float* in, int count)
{
    for (int i = 0; i < count; ++i) {
        double p = static_cast<double>(in[i]) * 32767.0;
        p = p == p ? p : 0.0;
        p = p > 32767.0 ? 32767.0 : p;
        p = p <= -32767.0 ? -32768.0 : p;
        out[i] = static_cast<int16_t>(static_cast<int32_t>(p));
    }
}

}  // namespace
}  // namespace sound_test
