/*
 * Reduces histograms of 256 bins to means, deviations and distances, and prints them. The
 * functions for a single histogram do the arithmetic; those for a block call them for components 0
 * to 3 and divide the sums by 4, so a component without counts still enters the average as 0.
 */
#include "portable-core/imageconversion/converter/HistogramStatistics.h"

#include <cmath>
#include <cstring>

void ClearHistogram(QVHistogram& histogram) { std::memset(histogram, 0, sizeof(QVHistogram)); }

void GetHistogramMeanAndStdDev(const QVHistogram& histogram, double& mean, double& stdDev)
{
    // Count, sum and sum of squares of the values: one count each in bins 10 and 20 gives 2, 30
    // and 500, hence mean 15 and deviation sqrt((500 - 450) / 1), about 7.07.
    double n = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < 256; ++i) {
        const double count = static_cast<double>(histogram[i]);
        n += count;
        s1 += i * count;
        s2 += double(i) * i * count;
    }
    mean = n > 0 ? s1 / n : 0;
    // max: rounding can take a zero spread a hair below 0, whose root is NaN.
    stdDev = n >= 2 ? std::sqrt(std::max(0.0, (s2 - s1 * mean) / (n - 1))) : 0;
}

void PrintHistogramStats(CLogText& text, const QVHistogram& histogram)
{
    double mean, stdDev;
    GetHistogramMeanAndStdDev(histogram, mean, stdDev);
    text.AppendFormat(64, "[Mean:%.3f StdDev:%.3f]", mean, stdDev);
}

double GetHistogramDistance(const QVHistogram& first, const QVHistogram& second)
{
    // Dividing by the totals makes histograms of images of different sizes comparable; an empty
    // one counts as all zeros.
    double total1 = 0, total2 = 0;
    for (int i = 0; i < 256; ++i) {
        total1 += static_cast<double>(first[i]);
        total2 += static_cast<double>(second[i]);
    }
    // d_0 to d_255, and beyond them d_255 repeated.
    double d[258];
    for (int i = 0; i < 256; ++i)
        d[i] = (total1 > 0 ? first[i] / total1 : 0) - (total2 > 0 ? second[i] / total2 : 0);
    d[256] = d[255];
    d[257] = d[255];
    double sum = 0, squares = 0;
    for (int k = 1; k <= 256; ++k) {
        // Weights 1/4, 1/2, 1/4 around entry k: a lone difference of 0.4 in bin 100 becomes 0.1,
        // 0.2, 0.1 in bins 99 to 101. The centre runs from 1 to 256, so d is read up to index 257.
        const double f = std::fabs(d[k - 1] + 2 * d[k] + d[k + 1]) / 4;
        sum += f;
        squares += f * f;
    }
    // Rounding can take an equal spread a hair below 0, whose root is NaN.
    return std::sqrt(std::max(0.0, (squares - sum * sum / 256) / 255));
}

double GetAverageHistogramStat(const QVHistogramBlock& block, double* spread)
{
    double means = 0, deviations = 0;
    for (int c = 0; c < 4; ++c) {
        double mean, stdDev;
        GetHistogramMeanAndStdDev(block[c], mean, stdDev);
        means += mean;
        deviations += stdDev;
    }
    if (spread)
        *spread = deviations / 4;
    return means / 4;
}

void PrintHistogramSetStats(CLogText& text, const QVHistogramBlock& block)
{
    double spread;
    const double mean = GetAverageHistogramStat(block, &spread);
    text.AppendFormat(64, "[Mean:%.3f StdDev:%.3f ByComponent:[", mean, spread);
    for (int c = 0; c < 4; ++c) {
        double m, d;
        GetHistogramMeanAndStdDev(block[c], m, d);
        text.AppendFormat(64, "%s%d:[%.3f, %.3f]", c ? " " : "", c, m, d);
    }
    text.Append("]]");
}

double GetAverageHistogramDistance(const QVHistogramBlock& first, const QVHistogramBlock& second)
{
    double sum = 0;
    for (int c = 0; c < 4; ++c)
        sum += GetHistogramDistance(first[c], second[c]);
    return sum / 4;
}
