/*
 * Computes resampled float frames as dot products of input frames with rows of a polyphase table.
 * PolyphaseFilterBlock rejects unsupported types and empty blocks, tries the kernels through
 * PolyphaseFilterFast, and falls back to the plain loops when that returns false. Both paths step
 * through the input alike: each output frame adds M to the phase, and each whole L in the phase
 * moves the input on by one frame. The caller provides the starting phase and enough input for the
 * last window; nothing is kept between calls.
 */
#include "portable-core/sound/resampling/PolyphaseFilterBlock.h"

#include <algorithm>
#include <climits>

#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

// These values are compared with the sample type of the traits; the filters accept no others.
constexpr int kInt16 = 2;
constexpr int kFloat = 6;

// One block in the coefficient type T: acc = sum of input · tap per channel.
template <class T, class S>
void FilterLoop(float* destination, const S* input, int channels, int32_t phase, int64_t n,
                const TResamplingFilterCoefficients<T>& table, T scale)
{
    // The starting phase must lie in 0 to L − 1, because it selects the table row directly. The
    // loop below restores that range after each output frame.
    const int32_t L = table.mPhaseCount;
    const int32_t M = table.mStep;
    const int32_t taps = table.mTapCount;
    for (int64_t k = 0; k < n; ++k) {
        const T* row = table.GetPhase(phase);
        for (int c = 0; c < channels; ++c) {
            T acc = 0;
            for (int32_t t = 0; t < taps; ++t)
                acc += static_cast<T>(input[static_cast<int64_t>(t) * channels + c]) * row[t];
            // The scale is applied once to the finished sum, so 16-bit samples are summed at their
            // integer size and brought to the ±1 range only here.
            destination[c] = static_cast<float>(acc * scale);
        }
        destination += channels;
        phase += M;
        // A loop and not a single test, because M can exceed L when the rate goes down. With L =
        // 160 and M = 147, phase 0 goes to 147 on the same input frame, then 294 wraps to 134 one
        // frame further on.
        while (phase >= L) {
            phase -= L;
            input += channels;
        }
    }
}

template <class T>
void Scalar(float* destination, const void* input, const CSoundTraits& traits, int32_t phase, int64_t n,
            const TResamplingFilterCoefficients<T>& table)
{
    const int channels = traits.GetChannelCount();
    if (traits.GetSampleType() == kFloat)
        FilterLoop<T>(destination, static_cast<const float*>(input), channels, phase, n, table, T(1));
    else if (traits.GetSampleType() == kInt16)
        FilterLoop<T>(destination, static_cast<const int16_t*>(input), channels, phase, n, table,
                      T(1.0 / 32768.0));
}

// The rows record borrows the table's memory, so the table must outlive the kernel calls that use
// it.
template <class T>
SoundLoopsFilterRows RowsOf(const TResamplingFilterCoefficients<T>& table)
{
    return {table.mPhaseCount, table.mStep, table.mTapCount, table.mTable};
}

using Runner = void (*)(SoundLoopsResampleParams*);

// The kernels take a 32-bit frame count: long blocks go in slices, each
// starting at the phase and input frame where the previous one stopped.
template <class T>
bool RunKernel(Runner runner, float* destination, const void* input, const CSoundTraits& traits, int32_t phase,
               int64_t n, const TResamplingFilterCoefficients<T>& table)
{
    const SoundLoopsFilterRows rows = RowsOf(table);
    const int channels = traits.GetChannelCount();
    const int bytesPerFrame = traits.GetSampleType().GetBytesPerSample() * channels;
    const auto* in = static_cast<const unsigned char*>(input);
    while (n > 0) {
        const int32_t slice = static_cast<int32_t>(std::min<int64_t>(n, 1 << 20));
        SoundLoopsResampleParams params{destination, in, &rows, slice, channels, phase, 0};
        runner(&params);
        // The position arguments are copies, so after a failure the caller can still run the whole
        // block again from its start and overwrite any slices already written.
        if (params.mProduced <= 0)
            return false;
        // This is the phase loop of the scalar form in closed form, in 64 bits because the product
        // can pass 32. From phase 0 with L = 160 and M = 147, a slice of 1048576 frames moves the
        // input on by 963379 frames and leaves phase 32.
        const int64_t advance = (static_cast<int64_t>(phase) + static_cast<int64_t>(slice) * rows.mStep) /
                                rows.mPhaseCount;
        phase = static_cast<int32_t>((static_cast<int64_t>(phase) + static_cast<int64_t>(slice) * rows.mStep) %
                                     rows.mPhaseCount);
        in += advance * bytesPerFrame;
        destination += static_cast<int64_t>(slice) * channels;
        n -= slice;
    }
    return true;
}

}  // namespace

void PolyphaseFilterScalar(float* destination, const void* input, const CSoundTraits& inputTraits, int32_t phase,
                           int64_t n, const CSampleRateConverterExactBase& base)
{
    if (base.mDoubleCoefficients)
        Scalar<double>(destination, input, inputTraits, phase, n, *base.mDoubleCoefficients);
    else if (base.mFloatCoefficients)
        Scalar<float>(destination, input, inputTraits, phase, n, *base.mFloatCoefficients);
}

bool PolyphaseFilterFast(float* destination, const void* input, const CSoundTraits& inputTraits, int32_t phase,
                         int64_t n, const CSampleRateConverterExactBase& base)
{
    // Any type other than float is handed to a 16-bit kernel, so the caller must have ruled out
    // the rest, as PolyphaseFilterBlock does.
    const int type = inputTraits.GetSampleType();
    const int channels = inputTraits.GetChannelCount();
    const bool stereo = channels == 2;
    // The tap count must fit the kernel's group size, 8 for float and 4 for double. A block that
    // misses any condition is left to the scalar loops.
    if (base.mFloatCoefficients && (channels == 1 || channels == 2) && base.mTapCount % 8 == 0 && SoundLoopsCanRunPolyphaseFloat()) {
        const Runner runner = type == kFloat ? (stereo ? &SoundLoopsPolyphaseStereo : &SoundLoopsPolyphase)
                                             : (stereo ? &SoundLoopsPolyphaseInt16Stereo : &SoundLoopsPolyphaseInt16);
        return RunKernel(runner, destination, input, inputTraits, phase, n, *base.mFloatCoefficients);
    }
    if (base.mDoubleCoefficients && (channels == 1 || channels == 2) && base.mTapCount % 4 == 0 && SoundLoopsCanRunPolyphaseDouble()) {
        const Runner runner =
            type == kFloat ? (stereo ? &SoundLoopsPolyphaseWideStereo : &SoundLoopsPolyphaseWide)
                           : (stereo ? &SoundLoopsPolyphaseWideInt16Stereo : &SoundLoopsPolyphaseWideInt16);
        return RunKernel(runner, destination, input, inputTraits, phase, n, *base.mDoubleCoefficients);
    }
    return false;
}

void PolyphaseFilterBlock(float* destination, const void* input, const CSoundTraits& inputTraits, int32_t phase,
                          int64_t n, const CSampleRateConverterExactBase& base)
{
    const int type = inputTraits.GetSampleType();
    if ((type != kFloat && type != kInt16) || n <= 0)
        return;
    if (!PolyphaseFilterFast(destination, input, inputTraits, phase, n, base))
        PolyphaseFilterScalar(destination, input, inputTraits, phase, n, base);
}
