#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CResamplingFilterSpec.h"

// The coefficient table of one polyphase windowed-sinc filter, built from its
// spec and constant afterwards: L rows (one per phase) of mTapCount values of
// T, each row normalised to a gain of 1 (32767 for 16-bit tables), and each
// phase's sum before normalisation. Instances for short (images), float and
// double (sound).
//
// Construction throws std::bad_alloc when memory runs out or the table's size
// does not fit. A 16-bit table whose phase sums to 0 (no gain can be defined)
// throws the int code kNoxResultInvalidArgument; float and double rows are
// then scaled by 1 / sum as any other. A negative phase or tap count builds
// no rows or empty rows.
template <class T>
class TResamplingFilterCoefficients : public CResamplingFilterSpec {
public:
    using Spec = CResamplingFilterSpec;

    explicit TResamplingFilterCoefficients(const CResamplingFilterSpec& spec);
    ~TResamplingFilterCoefficients();
    TResamplingFilterCoefficients(const TResamplingFilterCoefficients&) = delete;
    TResamplingFilterCoefficients& operator=(const TResamplingFilterCoefficients&) = delete;

    // Row i of the table (0 <= i < mPhaseCount).
    const T* GetPhase(int i) const { return mTable + static_cast<int64_t>(i) * mTapCount; }

    // The raw allocation; the table starts at its first 16-byte boundary and
    // the phase sums at the first 8-byte boundary after the table (right
    // behind a 16-bit table they could be misaligned doubles).
    uint8_t* mBuffer = nullptr;
    T* mTable = nullptr;
    double* mPhaseSums = nullptr;
};

extern template class TResamplingFilterCoefficients<short>;
extern template class TResamplingFilterCoefficients<float>;
extern template class TResamplingFilterCoefficients<double>;
