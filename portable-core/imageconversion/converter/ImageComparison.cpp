/*
 * Samples images between pixels and keeps running sums from which variance and correlation are
 * computed at the end. A caller passes samples to AccumulateComponentStats and, for a correlation,
 * also sums the products of the two images' samples itself. GetComponentCorrelation takes n from
 * the first stats alone, so both must hold the same number of samples.
 */
#include "portable-core/imageconversion/converter/ImageComparison.h"

#include <algorithm>
#include <cmath>

#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

void AddPixel(const CImageBufferSpec& spec, int x, int y, double weight, double out[4])
{
    const int bits = GetBitsPerComponent(spec.mFormat.mPixelFormat, 0);
    // Shifting a 64-bit one by 64 is undefined in C++, hence the separate mask for that width.
    const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    const uint64_t pixel = CImageBufferSpec::GetPixel(spec, x, y);
    for (int c = 0; c < 4; ++c)
        out[c] += weight * static_cast<double>((pixel >> (c * bits)) & mask);
}

}  // namespace

void SampleBilinear(const CImageBufferSpec& spec, const CImageRect& picture, double x, double y, double out[4])
{
    const int i = static_cast<int>(std::trunc(x));
    const int j = static_cast<int>(std::trunc(y));
    const double fx = x - i, fy = y - j;
    // The maximum with i keeps a neighbour from lying before the sample's own pixel. With a right
    // edge of 640, x = 639.5 gives 639 for both i and lastColumn, so both halves of the weight
    // read column 639. Pixel (i, j) itself is not clamped: the caller keeps it inside the buffer.
    const int lastColumn = std::max(static_cast<int>(std::trunc(picture.mRight)) - 1, i);
    const int lastRow = std::max(static_cast<int>(std::trunc(picture.mBottom)) - 1, j);
    const int right = std::min(i + 1, lastColumn);
    const int below = std::min(j + 1, lastRow);
    for (int c = 0; c < 4; ++c)
        out[c] = 0;
    AddPixel(spec, i, j, (1 - fx) * (1 - fy), out);
    constexpr double kLeast = 0.0001;
    if (fx >= kLeast)
        AddPixel(spec, right, j, fx * (1 - fy), out);
    if (fy >= kLeast)
        AddPixel(spec, i, below, (1 - fx) * fy, out);
    if (fx >= kLeast && fy >= kLeast)
        AddPixel(spec, right, below, fx * fy, out);
}

void AccumulateComponentStats(QVComponentStats& stats, const double sample[4])
{
    for (int c = 0; c < 4; ++c) {
        stats.mSum[c] += sample[c];
        stats.mSquares[c] += sample[c] * sample[c];
        // The initial zeros are not samples, so the count tells the first one; it rises after the
        // loop because all four components need its old value.
        if (stats.mCount == 0 || sample[c] < stats.mMin[c])
            stats.mMin[c] = sample[c];
        if (stats.mCount == 0 || sample[c] > stats.mMax[c])
            stats.mMax[c] = sample[c];
    }
    ++stats.mCount;
}

double GetComponentVariance(const QVComponentStats& stats, int c)
{
    const double n = static_cast<double>(stats.mCount);
    if (n < 2)
        return 0;
    // Rounding can take a zero variance a hair below 0, whose root is NaN.
    return std::max(0.0, (stats.mSquares[c] - stats.mSum[c] * stats.mSum[c] / n) / (n - 1));
}

double GetComponentCorrelation(const QVComponentStats& a, const QVComponentStats& b, double cross, int c)
{
    // The covariance below divides by n, so the spreads do too: an image
    // correlates with itself by exactly 1.
    const double n = static_cast<double>(a.mCount);
    if (n < 2)
        return 0;
    // Turns the variance's divisor n - 1 into n; for n = 2 this halves it.
    const double spreadA = std::sqrt(GetComponentVariance(a, c) * (n - 1) / n);
    const double spreadB = std::sqrt(GetComponentVariance(b, c) * (n - 1) / n);
    // Spreads below rounding noise of the sums count as flat.
    const double flat = 1e-9;
    if (spreadA <= flat && spreadB <= flat)
        return 1;
    if (spreadA <= flat || spreadB <= flat)
        return 0;
    return (cross / n - (a.mSum[c] / n) * (b.mSum[c] / n)) / (spreadA * spreadB);
}
