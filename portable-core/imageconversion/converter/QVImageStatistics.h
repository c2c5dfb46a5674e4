#pragma once

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageFormat.h"
#include "portable-core/imageconversion/converter/HistogramStatistics.h"
#include "portable-core/text/CLogText.h"

// The means and deviations of an image's four components, from its
// histograms, with the format and colour description they were counted in.
struct QVImageStatistics {
    CImageFormat mFormat{0, kComponentOrderNormal};
    CColorSpec mColorSpec{CColorSpec::kColorSpecDefault};
    double mMeans[4] = {};
    double mDeviations[4] = {};

    void Reset();
    void SetFromHistograms(const CImageFormat& format, const CColorSpec& spec, const QVHistogramBlock& block);
    // "[Mean:m StdDev:d Format: name Spec: text ByComponent:[0:[m, d] ...]]",
    // the format and colour description only when set.
    void Print(CLogText& text) const;
    double GetMeanLevel() const;
    double GetMeanSpread() const;
    // 2 x the distance of the deviations plus the distance of the means.
    double Distance(const QVImageStatistics& other) const;
};
