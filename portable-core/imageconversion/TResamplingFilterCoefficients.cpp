#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <numbers>
#include <type_traits>

#include "portable-core/base/NoxResult.h"

namespace {

uintptr_t RoundUp(uintptr_t value, uintptr_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// rows x (sizeof(T) x taps + 8 + 2 sizeof(T)) + 128 bytes: the table, the
// phase sums and room for aligning both.
template <class T>
size_t GetAllocationSize(int64_t rows, int64_t taps)
{
    const unsigned __int128 perRow = static_cast<unsigned __int128>(sizeof(T)) * static_cast<uint64_t>(taps) + 8 +
                                     2 * sizeof(T);
    const unsigned __int128 size = perRow * static_cast<uint64_t>(rows) + 128;
    if (size > static_cast<unsigned __int128>(PTRDIFF_MAX))
        throw std::bad_alloc();
    return static_cast<size_t>(size);
}

template <class T>
T Normalise(double coefficient, double sum)
{
    if constexpr (std::is_same_v<T, short>)
        return static_cast<short>(std::trunc(coefficient * (32767.0 / sum)));
    else
        return static_cast<T>(coefficient * (1.0 / sum));
}

}  // namespace

template <class T>
TResamplingFilterCoefficients<T>::TResamplingFilterCoefficients(const CResamplingFilterSpec& spec)
    : CResamplingFilterSpec(spec)
{
    const int64_t phases = std::max(mPhaseCount, 0);
    const int64_t taps = std::max(mTapCount, 0);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[GetAllocationSize<T>(phases, taps)]);
    T* table = reinterpret_cast<T*>(RoundUp(reinterpret_cast<uintptr_t>(buffer.get()), 16));
    double* sums = reinterpret_cast<double*>(RoundUp(reinterpret_cast<uintptr_t>(table + phases * taps), 8));
    std::unique_ptr<double[]> row(new double[static_cast<size_t>(std::max<int64_t>(taps, 1))]);

    // The cut-off follows the lower of the two rates; the window spans the
    // filter's centre f (in 1/L input samples) to one step beyond its edge.
    const double cutoff = std::numbers::pi / std::max(mPhaseCount, mStep);
    const int64_t centre = phases * (taps >> 1);
    const double halfWidth = static_cast<double>(centre + 1);
    for (int64_t i = 0; i < phases; ++i) {
        double sum = 0;
        for (int64_t j = 0; j < taps; ++j) {
            const double m = static_cast<double>(phases - centre - i + j * phases);
            row[j] = Sinc(cutoff * m) * mWindow(m * std::numbers::pi / halfWidth);
            sum += row[j];
        }
        // A 16-bit row of a phase whose taps sum to 0, or to no number, would
        // take infinities or NaNs into shorts: refused. Float and double rows
        // take 1 / sum as it comes.
        if (std::is_same_v<T, short> && taps > 0 && !(std::isfinite(sum) && sum != 0))
            throw static_cast<int>(kNoxResultInvalidArgument);
        T* out = table + i * taps;
        for (int64_t j = 0; j < taps; ++j)
            out[j] = Normalise<T>(row[j], sum);
        sums[i] = sum;
    }
    mBuffer = buffer.release();
    mTable = table;
    mPhaseSums = sums;
}

template <class T>
TResamplingFilterCoefficients<T>::~TResamplingFilterCoefficients()
{
    delete[] mBuffer;
}

template class TResamplingFilterCoefficients<short>;
template class TResamplingFilterCoefficients<float>;
template class TResamplingFilterCoefficients<double>;
