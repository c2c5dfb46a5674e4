#include "portable-core/imageconversion/converter/QVBasicConverter.h"

#include <atomic>
#include <cmath>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/imageconversion/ImageValueNames.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TruncateToInt32.h"
#include "portable-core/imageconversion/converter/ConverterFillPixel.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"
#include "portable-core/imageconversion/converter/QVBufferBounds.h"
#include "portable-core/imageconversion/converter/QVConverterFlags.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr const char* kConvertOrigin =
    "virtual double QVBasicConverter::Convert(const CImageBufferSpec &, const CImageBufferSpec &, const "
    "CImageConversionOptions &)";

using ShortFilter = TSpeccedConstant<TResamplingFilterCoefficients<short>>;

// A full fence that also orders the kernels' non-temporal stores.
inline void FullFence()
{
#if defined(__x86_64__)
    _mm_mfence();
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

// The per-call block: the matrix slot, then the kernels' scratch area.
constexpr int kMatrixSlotBytes = 64;
struct alignas(32) WorkBlock {
    uint8_t bytes[kMatrixSlotBytes + kQVScratchBytes + 16];

    int16_t* GetMatrixSlot() { return reinterpret_cast<int16_t*>(bytes); }
    void* GetScratch() { return bytes + kMatrixSlotBytes; }
};

// The filter between two extents; null with an empty spec when the extents
// give no ratio (both 0).
bool MakeFilterSpec(int32_t from, int32_t to, int taps, CResamplingFilterSpec& spec)
{
    const int g = GreatestCommonDivisor(from, to);
    if (g == 0)
        return false;
    spec = {&HannWindow, to / g, from / g, taps};
    return true;
}

double StatusToRatio(int32_t status, double sourceRatio)
{
    switch (status) {
    case kQVStatusDone:
        return sourceRatio;
    case kQVStatusDoneAspectDoubled:
        return sourceRatio * 2;
    case kQVStatusDoneAspectHalved:
        return sourceRatio / 2;
    default:
        return 0;
    }
}

}  // namespace

QVBasicConverter::QVBasicConverter(const CRelayLoggerPtr& logger) : mLogger(logger) {}

QVBasicConverter::~QVBasicConverter() = default;

bool QVBasicConverter::CheckBuffers(const CImageTraits& source, const CImageTraits& destination, bool log) const
{
    const CImageTraits* sides[2] = {&source, &destination};
    const char* names[2] = {"Source", "Destination"};
    for (int i = 0; i < 2; ++i) {
        const CImageTraits& traits = *sides[i];
        if (GetPlaneCount(traits.mFormat.mPixelFormat) == 0) {
            if (log)
                RelayLoggerPrintf(mLogger, kConvertOrigin, 5, "%s format %s has no planes.", names[i],
                                  GetPixelFormatName(traits.mFormat.mPixelFormat));
            return false;
        }
        if (traits.mWidth <= 0 || traits.mHeight <= 0) {
            if (log)
                RelayLoggerPrintf(mLogger, kConvertOrigin, 5, "%s size %dx%d is empty.", names[i], traits.mWidth,
                                  traits.mHeight);
            return false;
        }
    }
    return true;
}

bool QVBasicConverter::CheckBounds(const CImageTraits& source, const CImageTraits& destination,
                                   const QVBasicConverterSearch& search, const CImageRect& target, int32_t rotation,
                                   bool log) const
{
    const QVKernelFrame frame = QVKernelFrame::ForSource(search.mSource);
    const int sourcePlane = QVBufferBounds::FindSourcePlaneOutside(source, search);
    if (sourcePlane >= 0) {
        if (log)
            RelayLoggerPrintf(mLogger, kConvertOrigin, 5,
                              "Source region %dx%d at (%d, %d) does not fit plane %d of the source.", frame.mWidth,
                              frame.mHeight, frame.mOriginX, frame.mOriginY, sourcePlane);
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    QVBufferBounds::GetOutputSize(search.mScalingMode, rotation, frame.mWidth, frame.mHeight, target, width,
                                  height);
    const int destinationPlane = QVBufferBounds::FindDestinationPlaneOutside(destination, search, target, width, height);
    if (destinationPlane >= 0) {
        if (log)
            RelayLoggerPrintf(mLogger, kConvertOrigin, 5,
                              "Destination target %dx%d at (%d, %d) does not fit plane %d of the destination.", width,
                              height, TruncateToInt32(target.mLeft), TruncateToInt32(target.mTop), destinationPlane);
        return false;
    }
    return true;
}

bool QVBasicConverter::CanConvert(const CImageTraits& source, const CImageTraits& destination,
                                  const CImageConversionOptions& options) const
{
    if (!CheckBuffers(source, destination, false))
        return false;
    CImageBufferSpec sourceSpec;
    static_cast<CImageTraits&>(sourceSpec) = source;
    CImageBufferSpec destinationSpec;
    static_cast<CImageTraits&>(destinationSpec) = destination;
    CImageRect target{};
    const QVBasicConverterSearch search(sourceSpec, destinationSpec, options, mLogger, false, &target);
    return search.mFound && CheckBounds(source, destination, search, target, options.mRotation, false);
}

double QVBasicConverter::Convert(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                                 const CImageConversionOptions& options)
{
    if (!CheckBuffers(source, destination, true))
        return 0;
    CImageRect target{};
    QVBasicConverterSearch search(source, destination, options, mLogger, true, &target);
    const ConverterFunction kernel =
        search.mFound ? search.mSet.PickBestFunction(mLogger, search.mFunctionFlags, search.mRequestedFlags) : nullptr;
    if (!kernel) {
        if (!search.mLoggedFailure)
            RelayLoggerPrintf(mLogger, kConvertOrigin, 5, "No conversion function from %s to %s%s for %s.",
                              GetPixelFormatName(source.mFormat.mPixelFormat),
                              GetPixelFormatName(destination.mFormat.mPixelFormat),
                              GetConverterFlagsName(search.mRequestedFlags),
                              GetImageScalingModeName(search.mScalingMode));
        return 0;
    }
    if (!CheckBounds(source, destination, search, target, options.mRotation, true))
        return 0;

    WorkBlock block;
    QVKernelContext context;
    context.mSource = &search.mSource;
    context.mDest = &search.mDest;
    context.mWorkArea = block.GetScratch();
    context.mDestOriginX = TruncateToInt32(target.mLeft);
    context.mDestOriginY = TruncateToInt32(target.mTop);
    context.mFlags = ((NoxCpuInfo.featureFlags & NoxCpuSSSE3) ? kQVContextFlagSSSE3 : 0u) |
                     (static_cast<uint32_t>(options.mRotation & 0xFF) << kQVContextRotationShift);

    // The filters are shared constants, held for the call.
    CCountedPtr<ShortFilter> horizontal;
    CCountedPtr<ShortFilter> vertical;
    QVResampleFilters filters;
    const int32_t mode = search.mScalingMode;
    if (mode >= kResampleHorizLow && mode <= kResampleHigh) {
        const QVKernelFrame region = QVKernelFrame::ForSource(search.mSource);
        const int32_t horizontalQuality = mode & kResampleHorizontalBits;
        const int32_t verticalQuality = mode & kResampleVerticalBits;
        CResamplingFilterSpec horizontalSpec;
        CResamplingFilterSpec verticalSpec;
        const bool horizontalOK = horizontalQuality == 0 ||
                                  MakeFilterSpec(region.mWidth, search.mDest.GetEffectiveWidth(),
                                                 horizontalQuality == 3 ? 8 : 4, horizontalSpec);
        const bool verticalOK =
            verticalQuality == 0 ||
            MakeFilterSpec(region.mHeight, search.mDest.GetEffectiveHeight(),
                           verticalQuality == 12 ? 8 : verticalQuality == 8 ? 4 : 2, verticalSpec);
        if (!horizontalOK || !verticalOK) {
            RelayLoggerPrintf(mLogger, kConvertOrigin, 5, "Cannot resample %dx%d into %dx%d.", region.mWidth,
                              region.mHeight, search.mDest.GetEffectiveWidth(), search.mDest.GetEffectiveHeight());
            return 0;
        }
        try {
            if (horizontalQuality != 0)
                horizontal = ShortFilter::Get(horizontalSpec);
            if (verticalQuality != 0)
                vertical = ShortFilter::Get(verticalSpec);
        } catch (int code) {
            RelayLoggerPrintf(mLogger, kConvertOrigin, 5, "Resampling filter refused (0x%08X).",
                              static_cast<unsigned>(code));
            return 0;
        }
        filters.mHorizontal = horizontal.get();
        filters.mVertical = vertical.get();
        filters.mScratch = block.GetScratch();
        context.mWorkArea = &filters;
    }

    if (search.mFunctionFlags & kQVFlagMatrix) {
        const CColorSpec::Matrix adjustment =
            MakeColorAdjustmentMatrix(options.mBrightness, options.mContrast, options.mSaturation);
        CColorSpec::Matrix matrix;
        CColorSpec::ComputeConversionMatrix(matrix, search.mSource.mGeometry.mColorSpec, search.mSource.mFormat,
                                            search.mDest.mFormat, search.mDest.mGeometry.mColorSpec, adjustment);
        CColorSpec::ScaleMatrixToMulHigh(block.GetMatrixSlot(), matrix, search.mSource.mFormat, search.mDest.mFormat);
        context.mMatrix = block.GetMatrixSlot();
    }

    FullFence();
    kernel(&context);
    FullFence();

    double ratio = StatusToRatio(context.mStatus, search.mSource.mPixelAspectRatio);
    if (std::isnan(ratio))
        ratio = 0;
    if (ratio > 0 && options.mBorderFill != 0)
        PaintBorder(destination, target, options.mBorderFill);
    return ratio;
}

void QVBasicConverter::PaintBorder(const CImageBufferSpec& destination, const CImageRect& target,
                                   int32_t borderFill) const
{
    static constexpr float kWhite[4] = {1, 1, 1, 1};
    static constexpr float kBlack[4] = {0, 0, 0, 1};
    float values[4];
    ComputeFillPixel(values, destination.mFormat, borderFill == 2 ? kWhite : kBlack,
                     destination.mGeometry.mColorSpec, MakeColorAdjustmentMatrix(0, 0, 0), true);
    const uint64_t color = PackFillPattern(values, GetBitsPerComponent(destination.mFormat.mPixelFormat, 0));

    CImageBufferSpec spec = destination;
    const double width = destination.GetEffectiveWidth();
    const double height = destination.GetEffectiveHeight();
    const CImageRect picture{std::max(target.mLeft, 0.0), std::max(target.mTop, 0.0), std::min(target.mRight, width),
                             std::min(target.mBottom, height)};
    if (picture.IsEmpty()) {
        CImageBufferSpec::FillWithColor(spec, color);
        return;
    }
    const CImageRect bands[4] = {{0, 0, width, picture.mTop},
                                 {0, picture.mBottom, width, height},
                                 {0, picture.mTop, picture.mLeft, picture.mBottom},
                                 {picture.mRight, picture.mTop, width, picture.mBottom}};
    for (const CImageRect& band : bands)
        if (!band.IsEmpty())
            CImageBufferSpec::FillRect(spec, color, TruncateToInt32(band.mLeft), TruncateToInt32(band.mTop),
                                       TruncateToInt32(band.mRight), TruncateToInt32(band.mBottom));
}
