/*
 * Summarises an image as a mean and a deviation for each of four components, taken from
 * histograms, and can print the summary or measure how far two of them lie apart.
 * SetFromHistograms overwrites every field, so no Reset is needed before it.
 */
#include "portable-core/imageconversion/converter/QVImageStatistics.h"

#include <cmath>

#include "portable-core/imageconversion/ImageValueNames.h"
#include "portable-core/imageconversion/ValueDescriptions.h"

void QVImageStatistics::Reset() { *this = QVImageStatistics(); }

void QVImageStatistics::SetFromHistograms(const CImageFormat& format, const CColorSpec& spec,
                                          const QVHistogramBlock& block)
{
    mFormat = format;
    mColorSpec = spec;
    for (int c = 0; c < 4; ++c)
        GetHistogramMeanAndStdDev(block[c], mMeans[c], mDeviations[c]);
}

void QVImageStatistics::Print(CLogText& text) const
{
    text.AppendFormat(64, "[Mean:%.3f StdDev:%.3f", GetMeanLevel(), GetMeanSpread());
    // Format 0 is the state after Reset and is left out of the text.
    if (mFormat.mPixelFormat != 0) {
        text.Append(" Format: ");
        text.Append(GetPixelFormatName(mFormat.mPixelFormat));
    }
    if (mColorSpec.GetWord() != CColorSpec::kColorSpecDefault) {
        text.Append(" Spec: ");
        PrintColorSpec(text, mColorSpec, false);
    }
    text.Append(" ByComponent:[");
    for (int c = 0; c < 4; ++c)
        text.AppendFormat(64, "%s%d:[%.3f, %.3f]", c ? " " : "", c, mMeans[c], mDeviations[c]);
    text.Append("]]");
}

double QVImageStatistics::GetMeanLevel() const
{
    // All four components weigh the same, whatever the format.
    return (mMeans[0] + mMeans[1] + mMeans[2] + mMeans[3]) / 4;
}

double QVImageStatistics::GetMeanSpread() const
{
    return (mDeviations[0] + mDeviations[1] + mDeviations[2] + mDeviations[3]) / 4;
}

double QVImageStatistics::Distance(const QVImageStatistics& other) const
{
    double deviations = 0, means = 0;
    for (int c = 0; c < 4; ++c) {
        deviations += (mDeviations[c] - other.mDeviations[c]) * (mDeviations[c] - other.mDeviations[c]);
        means += (mMeans[c] - other.mMeans[c]) * (mMeans[c] - other.mMeans[c]);
    }
    // Each root covers all four components: deviations apart by 3 and 4 in two of them and one
    // mean apart by 1 give 2 * 5 + 1 = 11.
    return 2 * std::sqrt(deviations) + std::sqrt(means);
}
