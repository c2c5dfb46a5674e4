#pragma once

#include <cstdint>

#include "portable-core/text/CLogText.h"

// Histograms of 8-bit component values, and the block of four (components 0
// to 3) the histogram kernel fills.
using QVHistogram = uint64_t[256];
using QVHistogramBlock = uint64_t[4][256];

void ClearHistogram(QVHistogram& histogram);
// Mean and sample standard deviation of the values counted; 0 for what a
// histogram of too few counts cannot give.
void GetHistogramMeanAndStdDev(const QVHistogram& histogram, double& mean, double& stdDev);
// Appends "[Mean:m StdDev:d]".
void PrintHistogramStats(CLogText& text, const QVHistogram& histogram);
// The spread of the smoothed differences of the two normalised histograms.
double GetHistogramDistance(const QVHistogram& first, const QVHistogram& second);
// The average of the four means; with spread, the average of the four
// deviations goes there.
double GetAverageHistogramStat(const QVHistogramBlock& block, double* spread);
// Appends "[Mean:m StdDev:d ByComponent:[0:[m, d] 1:[m, d] 2:[m, d] 3:[m, d]]]".
void PrintHistogramSetStats(CLogText& text, const QVHistogramBlock& block);
double GetAverageHistogramDistance(const QVHistogramBlock& first, const QVHistogramBlock& second);
