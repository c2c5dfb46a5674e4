#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageRect.h"

// The per-sample routines of the converter's image comparison.

// Running sums of four components: sum, sum of squares, minimum and maximum.
struct QVComponentStats {
    double mSum[4] = {};
    double mSquares[4] = {};
    double mMin[4] = {};
    double mMax[4] = {};
    int64_t mCount = 0;
};

// The four components at (x, y), bilinear from pixel (trunc x, trunc y) and
// its right, lower and lower-right neighbours, each joining only when its
// weight's fractions reach 0.0001. Neighbours beyond the picture's last
// column or row repeat it.
void SampleBilinear(const CImageBufferSpec& spec, const CImageRect& picture, double x, double y, double out[4]);
// Adds one sample; the first sets the minimum and maximum.
void AccumulateComponentStats(QVComponentStats& stats, const double sample[4]);
// Sample variance of component c: (sum of squares - sum^2 / n) / (n - 1).
double GetComponentVariance(const QVComponentStats& stats, int c);
// (cross / n - mean a x mean b) / (spread a x spread b), the spreads over n
// like the covariance: 1 when both spreads are 0, 0 when only one is.
double GetComponentCorrelation(const QVComponentStats& a, const QVComponentStats& b, double cross, int c);
