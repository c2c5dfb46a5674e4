#pragma once

#include "portable-core/imageconversion/CImageRect.h"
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
