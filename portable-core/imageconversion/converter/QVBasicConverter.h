#pragma once

#include <array>
#include <cstdint>

#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/converter/HistogramStatistics.h"
#include "portable-core/imageconversion/converter/QVColorAdjustment.h"
#include "portable-core/imageconversion/converter/QVConverter.h"
#include "portable-core/logging/CRelayLogger.h"

class QVBasicConverterSearch;

// The CPU image converter: finds the registry kernel for a pair of buffers
// and options, prepares its colour matrix or resampling filters, runs it
// once on the calling thread and paints the border the options ask for. It
// holds only its logger, so any number of threads may use one converter at
// once.
//
// Bad input answers 0 with one level-5 line and calls no kernel: a format
// without planes or without a kernel for the conversion, an empty size, a
// missing plane, or a region or target that leaves a plane as the buffer's
// traits size it. CanConvert refuses the same, silently.
class QVBasicConverter : public QVConverter {
public:
    explicit QVBasicConverter(const CRelayLoggerPtr& logger);
    ~QVBasicConverter() override;

    bool CanConvert(const CImageTraits& source, const CImageTraits& destination,
                    const CImageConversionOptions& options) const override;
    using QVConverter::Convert;
    double Convert(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                   const CImageConversionOptions& options) override;

    // Diagnostics and slow, pixel-by-pixel reference operations, none on the
    // conversion path.

    // Copies each field's rows over the other field's (odd over even rows
    // with fromOddLines); an odd last row stays. Always true.
    virtual bool RepeatField(const CImageBufferSpec& spec, bool fromOddLines);
    // The picture checksum less the right columns and bottom rows given;
    // never 0 for a complete image, 0 for a missing plane or kernel.
    virtual uint32_t GetChecksum(const CImageBufferSpec& spec, int marginRight, int marginBottom);
    // Adds the picture's component counts to the block; false for a missing
    // plane or kernel, or a failing kernel.
    virtual bool ComputeHistogram(QVHistogramBlock& block, const CImageBufferSpec& spec, int marginRight,
                                  int marginBottom);
    // Samples A's picture density times per pixel in each direction and B's
    // at the matching place, each sample's components times its image's
    // matrix to adjusted RGBA: per component the deviation of |a - b|, and,
    // when asked, the correlation of a and b. Every value 0 with one sample
    // or none.
    virtual std::array<float, 4> CompareImages(const CImageBufferSpec& a, const QVColorAdjustment& adjustA,
                                               const CImageBufferSpec& b, const QVColorAdjustment& adjustB,
                                               std::array<float, 4>* correlations, double density);
    // Windowed-sinc resampling between equal formats: along each direction
    // the source pixels within taps / 2 (widened by the ratio when
    // shrinking, and divided by cutoff) of each destination pixel's place,
    // weighted by sinc times the window and normalised. The number of
    // destination pixels written; 0 for other formats or empty pictures.
    virtual int32_t ReferenceResample(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                                      int64_t horizontalTaps, int64_t verticalTaps, double (*window)(double),
                                      double cutoff);
    // Bilinear scaling between equal formats; the number of destination
    // pixels written, 0 for other formats or empty pictures.
    virtual int32_t ReferenceScale(const CImageBufferSpec& source, const CImageBufferSpec& destination);

private:
    // The checks before the search; logs what it refuses when logging.
    bool CheckBuffers(const CImageTraits& source, const CImageTraits& destination, bool log) const;
    // The checks after the search: the kernel's reads and writes stay in the
    // caller's planes.
    bool CheckBounds(const CImageTraits& source, const CImageTraits& destination,
                     const QVBasicConverterSearch& search, const CImageRect& target, int32_t rotation,
                     bool log) const;
    void PaintBorder(const CImageBufferSpec& destination, const CImageRect& target, int32_t borderFill) const;

    CRelayLoggerPtr mLogger;
};
