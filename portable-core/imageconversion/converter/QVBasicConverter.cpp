/*
 * Converts images by finding a kernel for a pair of buffers, handing it a context and turning its
 * status into a pixel aspect ratio, with 0 for failure. Convert checks formats and sizes,
 * searches, checks bounds against the search's result, prepares filters and matrix, runs the
 * kernel and paints the border; CanConvert goes through the early checks without logging. Apart
 * from that path stand the field repeat, the checksum and histogram with their own kernel tables,
 * a sampled comparison of two images, and two double-precision scalers that compute pixel by pixel
 * without kernels.
 */
#include "portable-core/imageconversion/converter/QVBasicConverter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/imageconversion/ImageValueNames.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TruncateToInt32.h"
#include "portable-core/imageconversion/converter/ConverterFillPixel.h"
#include "portable-core/imageconversion/converter/ImageComparison.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSet.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"
#include "portable-core/imageconversion/converter/QVBufferBounds.h"
#include "portable-core/imageconversion/converter/QVConverterFlags.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/TiledLayout.h"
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
// The matrix slot at offset 0 and the scratch area at 64 both start on a 32-byte boundary;
// changing the slot size to something that is not a multiple of 32 would break that for the
// scratch. Convert keeps the block on its stack, so pointers into it end with the call.
struct alignas(32) WorkBlock {
    uint8_t bytes[kMatrixSlotBytes + kQVScratchBytes + 16];

    int16_t* GetMatrixSlot() { return reinterpret_cast<int16_t*>(bytes); }
    void* GetScratch() { return bytes + kMatrixSlotBytes; }
};

// The filter between two extents; false when the extents give no ratio:
// an empty or negative extent on either side (damaged overscan or
// placement can make them so).
bool MakeFilterSpec(int32_t from, int32_t to, int taps, CResamplingFilterSpec& spec)
{
    if (from <= 0 || to <= 0)
        return false;
    // Reducing by the divisor gives equal ratios equal specs: 1920 to 1280 and 960 to 640 both
    // become 2 and 3, target part first.
    const int g = GreatestCommonDivisor(from, to);
    if (g == 0)
        return false;
    spec = {&HannWindow, to / g, from / g, taps};
    return true;
}

// Any status other than the three successes becomes 0, which Convert's callers read as failure. A
// source ratio of 1 comes back as 1, 2 or 0.5.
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

// The plane's part of a packed colour: the components after those of the
// planes before it.
uint64_t PlaneElementValue(int32_t format, int plane, uint64_t color)
{
    // With 8-bit components, one per element in plane 0 and two in plane 1, the colour 0x332211
    // gives plane 0 the value 0x11 and plane 1, after a shift by 8 and a 16-bit mask, 0x3322.
    int before = 0;
    for (int p = 0; p < plane; ++p)
        before += GetComponentsPerElement(format, p);
    const int bits = GetBitsPerComponent(format, plane);
    const int width = GetComponentsPerElement(format, plane) * bits;
    // C++ leaves a shift of a 64-bit value by 64 or more undefined, so a plane starting past the
    // colour's bits gets 0; the width test below guards the mask in the same way.
    if (before * bits >= 64)
        return 0;
    const uint64_t value = color >> (before * bits);
    return width >= 64 ? value : value & ((uint64_t{1} << width) - 1);
}

// The columns x0 to x1 - 1 of the rows y0 to y1 - 1 of a tiled 64x16
// destination, at their tile positions, with the element runs of a linear
// rectangle fill; clipped to each plane's row length, rows and bytes.
void FillTiled64x16Rect(const CImageBufferSpec& spec, uint64_t color, int x0, int y0, int x1, int y1)
{
    const int32_t format = spec.mFormat.mPixelFormat;
    for (int plane = 0; plane < GetPlaneCount(format); ++plane) {
        uint8_t* base = spec.mPlanes[plane];
        const int64_t pitch = spec.GetPlaneRowBytes(plane);
        const int64_t size = spec.GetPlaneByteSize(plane);
        if (!base || pitch <= 0 || size <= 0)
            continue;
        const int hs = GetHorizontalShift(format, plane);
        const int vs = GetVerticalShift(format, plane);
        const int bytesPerElement = GetBytesPerElement(format, plane);
        // Pixels become elements, then bytes: columns 10 to 19 in a plane with shift 1 and 2 bytes
        // per element are elements 5 to 9, bytes 10 to 19. An odd width loses its half element
        // here.
        const int64_t first = static_cast<int64_t>(x0) >> hs;
        const int64_t count = (static_cast<int64_t>(x1) - x0) >> hs;
        const int64_t begin = std::max<int64_t>(first, 0) * bytesPerElement;
        const int64_t end = std::min<int64_t>((first + count) * bytesPerElement, pitch);
        if (end <= begin)
            continue;
        const uint64_t value = PlaneElementValue(format, plane, color);
        const int64_t rows = spec.GetPlaneRowCount(plane);
        // The first row rounds down and the end rounds up, so a half-height plane covers an odd
        // last row: y1 = 5 with shift 1 ends after row 2. A y1 of 0 or less gives no rows.
        const int64_t firstRow = std::max(y0, 0) >> vs;
        const int64_t endRow = y1 > 0 ? std::min<int64_t>(((static_cast<int64_t>(y1) - 1) >> vs) + 1, rows) : 0;
        // Bytes 40 to 99 of a row are written as a run of 24 up to the tile edge at 64, then one
        // of 36. Bytes next to each other across that edge are not neighbours in memory, so one
        // long run would spill into other rows of the tile.
        for (int64_t row = firstRow; row < endRow; ++row)
            for (int64_t x = begin; x < end;) {
                // One tile row at a time: the run ends at the tile's edge.
                const int64_t run = std::min<int64_t>(end, (x / 64 + 1) * 64) - x;
                const int64_t offset =
                    TiledLayout::GetTiled64x16Offset(static_cast<int32_t>(x), static_cast<int32_t>(row), pitch);
                // A run that would pass the plane's byte size is left out whole, not shortened.
                if (offset + run <= size)
                    CImageBufferSpec::FillPlaneBytes(base + offset, static_cast<size_t>(run), bytesPerElement, value);
                x += run;
            }
    }
}

}  // namespace

QVBasicConverter::QVBasicConverter(const CRelayLoggerPtr& logger) : mLogger(logger) {}

QVBasicConverter::~QVBasicConverter() = default;

// Runs before the search and tests the source first, so when both sides are unusable the log names
// the source alone. With log false it answers silently, which CanConvert relies on.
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

// Needs a search that found a conversion and the target rectangle that search filled in. The plane
// finders return the index of a plane that the region leaves, or a negative number when all hold
// it. Log lines carry Convert's origin, as Convert is the caller that asks for them.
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
                              frame.mHeight, QVBufferBounds::GetSourceOriginX(search), frame.mOriginY, sourcePlane);
        return false;
    }
    int32_t width = 0;
    int32_t height = 0;
    // The size written depends on the scaling mode and rotation as well as on the target, so the
    // destination is tested with this size and not with the target's own extent.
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

// Answers from traits alone, with the same tests as Convert up to the bounds check. It neither
// picks a function for the CPU nor builds resampling filters, so Convert can still return 0 after
// a true answer here.
bool QVBasicConverter::CanConvert(const CImageTraits& source, const CImageTraits& destination,
                                  const CImageConversionOptions& options) const
{
    if (!CheckBuffers(source, destination, false))
        return false;
    CImageBufferSpec sourceSpec;
    // Assigning through the base class fills in the traits and leaves the plane pointers as
    // constructed; the search gets a buffer description without pixel data.
    static_cast<CImageTraits&>(sourceSpec) = source;
    CImageBufferSpec destinationSpec;
    static_cast<CImageTraits&>(destinationSpec) = destination;
    CImageRect target{};
    const QVBasicConverterSearch search(sourceSpec, destinationSpec, options, mLogger, false, &target);
    return search.mFound && CheckBounds(source, destination, search, target, options.mRotation, false);
}

// The steps depend on each other: the search supplies the kernel flags, the scaling mode and its
// own source and destination descriptions, which everything below uses instead of the arguments,
// and it fills in the target. The kernel works on raw pointers, so the bounds check has to come
// before it. The border is painted on the caller's destination, after the picture.
double QVBasicConverter::Convert(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                                 const CImageConversionOptions& options)
{
    if (!CheckBuffers(source, destination, true))
        return 0;
    CImageRect target{};
    QVBasicConverterSearch search(source, destination, options, mLogger, true, &target);
    const ConverterFunction kernel =
        search.mFound ? search.mSet.PickBestFunction(mLogger, search.mFunctionFlags, search.mRequestedFlags) : nullptr;
    // The search has logged what it logs; a conversion no kernel serves
    // fails silently.
    if (!kernel)
        return 0;
    if (!CheckBounds(source, destination, search, target, options.mRotation, true))
        return 0;

    WorkBlock block;
    QVKernelContext context;
    context.mSource = &search.mSource;
    context.mDest = &search.mDest;
    context.mWorkArea = block.GetScratch();
    context.mDestOriginX = TruncateToInt32(target.mLeft);
    context.mDestOriginY = TruncateToInt32(target.mTop);
    // Bit flag for the CPU feature, plus the low byte of the rotation shifted to its own position;
    // the mask keeps a negative or large rotation from spilling into other flags.
    context.mFlags = ((NoxCpuInfo.featureFlags & NoxCpuSSSE3) ? kQVContextFlagSSSE3 : 0u) |
                     (static_cast<uint32_t>(options.mRotation & 0xFF) << kQVContextRotationShift);

    // The filters are shared constants, held for the call.
    CCountedPtr<ShortFilter> horizontal;
    CCountedPtr<ShortFilter> vertical;
    QVResampleFilters filters;
    const int32_t mode = search.mScalingMode;
    // The mode holds a quality for each direction in separate bits. Horizontally 3 takes 8 taps
    // and any other nonzero value 4; vertically 12 takes 8 taps, 8 takes 4 and any other nonzero
    // value 2. A quality of 0 leaves that direction unfiltered and its filter pointer null.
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
        // Zero extents can reach this point because the region and effective sizes come after
        // overscan is taken off, while CheckBuffers saw the full width and height.
        if (!horizontalOK || !verticalOK) {
            RelayLoggerPrintf(mLogger, kConvertOrigin, 5, "Cannot resample %dx%d into %dx%d.", region.mWidth,
                              region.mHeight, search.mDest.GetEffectiveWidth(), search.mDest.GetEffectiveHeight());
            return 0;
        }
        // Get reports a spec it refuses by throwing an int; catching it here turns the refusal
        // into the usual logged 0. Exceptions of other types pass through to the caller.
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
        // For a resampling mode the work area is the filter set, not the scratch memory, which the
        // kernel then reaches through mScratch. Raw pointers suffice because the counted pointers
        // above outlive the kernel call.
        filters.mHorizontal = horizontal.get();
        filters.mVertical = vertical.get();
        filters.mScratch = block.GetScratch();
        context.mWorkArea = &filters;
    }

    // Kernels without this flag get no matrix. The matrix is built in floating point with the
    // caller's brightness, contrast and saturation, then scaled to 16-bit integers in the block's
    // slot, which has to stay alive until the kernel returns.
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
    // Non-temporal stores are weakly ordered on x86: without a fence here another thread could see
    // a later ordinary store, such as a flag that the picture is ready, before the pixels
    // themselves.
    FullFence();

    double ratio = StatusToRatio(context.mStatus, search.mSource.mPixelAspectRatio);
    // A NaN ratio compares neither above nor below 0, so callers that test
    // for 0 or less would take it for a success.
    if (std::isnan(ratio))
        ratio = 0;
    // A failed conversion leaves the border untouched, and a borderFill of 0 asks for none.
    if (ratio > 0 && options.mBorderFill != 0)
        PaintBorder(destination, target, options.mBorderFill);
    return ratio;
}

// Paints what the target leaves free of the destination's effective size, as up to four bands that
// do not overlap. A borderFill of 2 means white and any other value black; the colour goes through
// the destination's colour spec with neutral adjustments, so the caller's brightness or contrast
// does not tint it.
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
    // The target may reach past the destination, so it is cut to it first. A target from (240, 0)
    // to (1680, 1080) in 1920x1080 leaves the top and bottom bands empty and paints columns 0 to
    // 239 and 1680 to 1919. The side bands span only the picture's rows, since the top and bottom
    // bands take the full width.
    const CImageRect picture{std::max(target.mLeft, 0.0), std::max(target.mTop, 0.0), std::min(target.mRight, width),
                             std::min(target.mBottom, height)};
    // Without a picture the border is the whole destination picture, but no
    // more: not the spare rows and row padding of its allocation.
    const CImageRect bands[4] = {{0, 0, width, picture.IsEmpty() ? height : picture.mTop},
                                 {0, picture.mBottom, width, height},
                                 {0, picture.mTop, picture.mLeft, picture.mBottom},
                                 {picture.mRight, picture.mTop, width, picture.mBottom}};
    const int bandCount = picture.IsEmpty() ? 1 : 4;
    // A tiled destination holds its rows in tiles: its bands are painted at
    // their tile positions, not as linear rows (which would cover the picture).
    const bool tiled = destination.mFormat.mPixelFormat == k420SemiPlanarUVTiled64x16;
    for (int i = 0; i < bandCount; ++i) {
        const CImageRect& band = bands[i];
        if (band.IsEmpty())
            continue;
        // Truncated like the kernel's origin in Convert, so the left and top bands end where the
        // picture begins even when the target has fractional edges.
        const int x0 = TruncateToInt32(band.mLeft);
        const int y0 = TruncateToInt32(band.mTop);
        const int x1 = TruncateToInt32(band.mRight);
        const int y1 = TruncateToInt32(band.mBottom);
        if (tiled)
            FillTiled64x16Rect(spec, color, x0, y0, x1, y1);
        else
            CImageBufferSpec::FillRect(spec, color, x0, y0, x1, y1);
    }
}

namespace {

// The picture inside the margins the traits give.
CImageRect PictureRect(const CImageTraits& traits)
{
    // The right and bottom members are margins, not coordinates, hence the subtraction: width 1920
    // with margins of 8 on both sides gives columns 8 to 1912, the end excluded.
    const CImageRect m = GetAlignedPlaneRect(traits);
    return {m.mLeft, m.mTop, traits.GetEffectiveWidth() - m.mRight, traits.GetEffectiveHeight() - m.mBottom};
}

// A format without planes passes, as there is nothing to miss; SameFormats refuses that case for
// the reference operations.
bool HasEveryPlane(const CImageBufferSpec& spec)
{
    for (int p = 0; p < GetPlaneCount(spec.mFormat.mPixelFormat); ++p)
        if (!spec.mPlanes[p])
            return false;
    return true;
}

// The base unit's kernel of a table of four level pointers, chosen like a
// base-unit function set.
ConverterFunction PickAnalysisKernel(const ConverterFunction (&kernels)[4], const char* name)
{
    // Wrapping the table in a temporary set reuses the level choice of ordinary conversions. The
    // logger is null, so nothing goes to the converter's log, and callers test the result for null
    // before calling it.
    QVBasicConverterSet set;
    set.mDispatchKind = 0;
    set.mRequirement = kQVRequiresUnitTag;
    set.mName = name;
    for (int level = 0; level < 4; ++level)
        set.mFunctions[level] = kernels[level];
    return set.PickBestFunction(CRelayLoggerPtr(), 0, 0);
}

// The four components of a pixel.
void ReadComponents(const CImageBufferSpec& spec, int x, int y, double out[4])
{
    // The width of a component in plane 0 serves for all four, which sit side by side from the
    // lowest bits up: with 8 bits, 0x44332211 reads as 0x11, 0x22, 0x33, 0x44.
    const int bits = GetBitsPerComponent(spec.mFormat.mPixelFormat, 0);
    const uint64_t mask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    const uint64_t pixel = CImageBufferSpec::GetPixel(spec, x, y);
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<double>((pixel >> (c * bits)) & mask);
}

// The reference scalers copy component values without colour conversion, so a different component
// order is refused just like a different pixel format.
bool SameFormats(const CImageBufferSpec& a, const CImageBufferSpec& b)
{
    return a.mFormat.mPixelFormat == b.mFormat.mPixelFormat && a.mFormat.mComponentOrder == b.mFormat.mComponentOrder &&
           GetPlaneCount(a.mFormat.mPixelFormat) > 0;
}

// The picture corners as whole pixels; false when the picture is empty.
bool WholeRect(const CImageRect& rect, int& left, int& top, int& right, int& bottom)
{
    // Rounding inwards keeps only pixels that lie wholly inside: 0.5 to 9.5 becomes columns 1 to
    // 8, with right = 9 excluded.
    left = static_cast<int>(std::ceil(rect.mLeft));
    top = static_cast<int>(std::ceil(rect.mTop));
    right = static_cast<int>(std::floor(rect.mRight));
    bottom = static_cast<int>(std::floor(rect.mBottom));
    return right > left && bottom > top;
}

// Writes the components, packed as their bits allow, to every plane.
void WriteComponents(CImageBufferSpec& spec, int x, int y, const double values[4])
{
    // Packing limits the values to the component's range, which matters for ReferenceResample:
    // negative sinc weights can push a sum below 0 or above the largest value.
    const int bits = GetBitsPerComponent(spec.mFormat.mPixelFormat, 0);
    CImageBufferSpec::PutPixel(spec, PackPixelComponents(values, bits), x, y);
}

// One direction's windowed-sinc taps around a place: source positions
// (clamped into [first, last]) and their weights.
struct Taps {
    // Parallel to weights, entry for entry. Near an edge the same position can occur several
    // times, each with its own weight.
    std::vector<int> positions;
    std::vector<double> weights;
};

Taps MakeTaps(double place, double ratio, int64_t taps, double cutoff, double (*window)(double), int first, int last)
{
    // Shrinking widens the filter by the ratio so that it averages all the source pixels it passes
    // over; enlarging keeps it at 1. At ratio 2, cutoff 1 and 4 taps, scale is 2 and half is 4, so
    // place 10 takes pixels 7 to 13. A cutoff of 0.5 doubles the scale, and one of 0 or less
    // counts as 1.
    const double scale = std::max(1.0, ratio) / (cutoff > 0 ? cutoff : 1.0);
    const double half = static_cast<double>(std::max<int64_t>(taps, 2)) / 2 * scale;
    Taps result;
    for (int k = static_cast<int>(std::ceil(place - half)); k <= static_cast<int>(std::floor(place + half)); ++k) {
        const double d = k - place;
        // Pixels at the very edge of the support are dropped, which keeps the window's argument
        // strictly between -pi and pi.
        if (std::fabs(d) >= half && d != 0)
            continue;
        // Clamping the position but not the distance repeats the edge pixel with the weights that
        // the pixels beyond it would have had.
        result.positions.push_back(std::clamp(k, first, last));
        result.weights.push_back(Sinc(M_PI * d / scale) * window(M_PI * d / half));
    }
    return result;
}

}  // namespace

// Overwrites one field of the picture with the other, in place and plane by plane: with
// fromOddLines the even lines become copies of the odd ones below them, otherwise the reverse. A
// plane that is absent or has no whole row or element is skipped, and the result is true either
// way.
bool QVBasicConverter::RepeatField(const CImageBufferSpec& spec, bool fromOddLines)
{
    const int32_t format = spec.mFormat.mPixelFormat;
    // The picture and its first byte in each plane, the overscan origin as
    // it is, each plane shifted by its own subsampling.
    const QVKernelFrame frame = QVKernelFrame::ForSource(spec);
    const CImageRect margins = GetAlignedPlaneRect(spec);
    const int32_t originX = TruncateToInt32(margins.mLeft);
    const int32_t originY = TruncateToInt32(margins.mTop);
    for (int p = 0; p < GetPlaneCount(format); ++p) {
        const int32_t rows = frame.mHeight >> GetVerticalShift(format, p);
        const int32_t elements = frame.mWidth >> GetHorizontalShift(format, p);
        if (!spec.mPlanes[p] || rows <= 0 || elements <= 0)
            continue;
        uint8_t* start =
            spec.mPlanes[p] + QVKernelFrame::GetPlaneOffset(format, p, originX, originY, frame.mStrides[p]);
        const size_t bytes = static_cast<size_t>(elements) * GetBytesPerElement(format, p);
        // Rows are taken in pairs, and an unpaired last row stays as it is: 5 rows give the pairs
        // (0, 1) and (2, 3) and leave row 4 alone.
        for (int32_t k = 0; 2 * k + 1 < rows; ++k) {
            uint8_t* even = start + int64_t{2 * k} * frame.mStrides[p];
            uint8_t* odd = even + frame.mStrides[p];
            if (fromOddLines)
                std::memmove(even, odd, bytes);
            else
                std::memmove(odd, even, bytes);
        }
    }
    return true;
}

// The kernel returns the checksum itself in mStatus, which leaves no room for an error code. A
// result of 0 can therefore also mean an absent plane or no kernel for this CPU.
uint32_t QVBasicConverter::GetChecksum(const CImageBufferSpec& spec, int marginRight, int marginBottom)
{
    if (!HasEveryPlane(spec))
        return 0;
    const ConverterFunction kernel = PickAnalysisKernel(kQVChecksumKernels, "QVChecksumKernel");
    if (!kernel)
        return 0;
    QVKernelContext context;
    context.mSource = &spec;
    context.mStatus = 0;
    context.mMarginRight = marginRight;
    context.mMarginBottom = marginBottom;
    kernel(&context);
    return static_cast<uint32_t>(context.mStatus);
}

bool QVBasicConverter::ComputeHistogram(QVHistogramBlock& block, const CImageBufferSpec& spec, int marginRight,
                                        int marginBottom)
{
    if (!HasEveryPlane(spec))
        return false;
    const ConverterFunction kernel = PickAnalysisKernel(kQVHistogramKernels, "QVHistogramKernel");
    if (!kernel)
        return false;
    QVKernelContext context;
    context.mSource = &spec;
    // Here the work area is the caller's histogram block, not scratch memory.
    context.mWorkArea = &block;
    // Preset to a failure value, so the histogram counts as done only if the kernel itself stores
    // 0.
    context.mStatus = -1;
    context.mMarginRight = marginRight;
    context.mMarginBottom = marginBottom;
    kernel(&context);
    return context.mStatus == 0;
}

// Walks a grid over picture A, takes the matching place in picture B, converts both samples to
// RGBA with each image's own colour spec and adjustment, and gathers statistics per component. The
// result is the deviation of the absolute differences. Both results stay all zero when an image
// cannot be sampled, so zeros alone do not prove that the images are equal.
std::array<float, 4> QVBasicConverter::CompareImages(const CImageBufferSpec& a, const QVColorAdjustment& adjustA,
                                                     const CImageBufferSpec& b, const QVColorAdjustment& adjustB,
                                                     std::array<float, 4>* correlations, double density)
{
    std::array<float, 4> deviations{};
    if (correlations)
        *correlations = {};
    // A missing plane would be sampled through a null pointer.
    if (!HasEveryPlane(a) || !HasEveryPlane(b))
        return deviations;
    const CImageRect rects[2] = {PictureRect(a), PictureRect(b)};
    const CImageBufferSpec* images[2] = {&a, &b};
    const QVColorAdjustment* adjustments[2] = {&adjustA, &adjustB};
    CColorSpec::Matrix matrices[2];
    for (int i = 0; i < 2; ++i)
        CColorSpec::ComputeConversionMatrix(
            matrices[i], images[i]->mGeometry.mColorSpec, images[i]->mFormat, CImageFormat{kRGBA, kComponentOrderNormal},
            images[i]->mGeometry.mColorSpec,
            MakeColorAdjustmentMatrix(adjustments[i]->mBrightness, adjustments[i]->mContrast, adjustments[i]->mSaturation));
    // An empty picture on either side has nothing to sample (and B's would
    // be sampled outside it); a density of 0 or less would never advance.
    const double widthA = rects[0].mRight - rects[0].mLeft, heightA = rects[0].mBottom - rects[0].mTop;
    if (widthA <= 0 || heightA <= 0 || rects[1].mRight <= rects[1].mLeft || rects[1].mBottom <= rects[1].mTop)
        return deviations;
    // B is stretched over A: with A 1920 wide, B 960 wide and no margins, sx is 0.5 and column 100
    // of A is compared with column 50 of B.
    const double sx = (rects[1].mRight - rects[1].mLeft) / widthA;
    const double sy = (rects[1].mBottom - rects[1].mTop) / heightA;
    // Density is samples per pixel in each direction: 0.5 visits every second pixel, 2 steps by
    // half pixels.
    const double step = density > 0 ? 1 / density : 1;

    QVComponentStats difference, statsA, statsB;
    double cross[4] = {};
    // Ending one pixel before the edge keeps the last sample on a real row or column; running up
    // to the edge itself would start a sample outside the picture.
    for (double y = rects[0].mTop; y <= rects[0].mBottom - 1; y += step)
        for (double x = rects[0].mLeft; x <= rects[0].mRight - 1; x += step) {
            const double place[2][2] = {{x, y},
                                        {(x - rects[0].mLeft) * sx + rects[1].mLeft,
                                         (y - rects[0].mTop) * sy + rects[1].mTop}};
            // Each sample, its four components as a row vector, times its
            // image's matrix.
            double rgba[2][4];
            for (int i = 0; i < 2; ++i) {
                double sample[4];
                SampleBilinear(*images[i], rects[i], place[i][0], place[i][1], sample);
                for (int c = 0; c < 4; ++c) {
                    double sum = 0;
                    for (int j = 0; j < 4; ++j)
                        sum += sample[j] * matrices[i].At(j, c);
                    rgba[i][c] = sum;
                }
            }
            double delta[4];
            for (int c = 0; c < 4; ++c) {
                // The spread of these values is what gets returned, so a constant offset vanishes:
                // if B is higher by 5 everywhere, each difference is 5 and the deviation is 0. The
                // products summed next are what the correlation needs besides the two images' own
                // sums.
                delta[c] = std::fabs(rgba[0][c] - rgba[1][c]);
                cross[c] += rgba[0][c] * rgba[1][c];
            }
            AccumulateComponentStats(difference, delta);
            AccumulateComponentStats(statsA, rgba[0]);
            AccumulateComponentStats(statsB, rgba[1]);
        }
    // One sample has no spread; the correlations keep the zeros set at the start.
    if (difference.mCount <= 1)
        return deviations;
    for (int c = 0; c < 4; ++c) {
        deviations[c] = static_cast<float>(std::sqrt(GetComponentVariance(difference, c)));
        if (correlations)
            (*correlations)[c] = static_cast<float>(GetComponentCorrelation(statsA, statsB, cross[c], c));
    }
    return deviations;
}

// Bilinear scaling in double precision, from picture to picture inside the margins. Returns the
// number of pixels written, with 0 when the formats differ, a plane is absent or a picture is
// empty. Pixels outside the destination picture are not touched.
int32_t QVBasicConverter::ReferenceScale(const CImageBufferSpec& source, const CImageBufferSpec& destination)
{
    int sl, st, sr, sb, dl, dt, dr, db;
    if (!SameFormats(source, destination) || !HasEveryPlane(source) || !HasEveryPlane(destination) ||
        !WholeRect(PictureRect(source), sl, st, sr, sb) || !WholeRect(PictureRect(destination), dl, dt, dr, db))
        return 0;
    CImageBufferSpec out = destination;
    const double rx = double(sr - sl) / (dr - dl), ry = double(sb - st) / (db - dt);
    int32_t written = 0;
    for (int y = dt; y < db; ++y)
        for (int x = dl; x < dr; ++x) {
            // Left edges map onto each other, with no half-pixel shift: enlarging 4 columns to 8
            // gives a ratio of 0.5, so destination column 3 reads source place 1.5, half from
            // column 1 and half from column 2.
            const double px = (x - dl) * rx + sl, py = (y - dt) * ry + st;
            const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
            double values[4] = {};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    // The four weights add up to 1, so the sum needs no division afterwards. At a
                    // whole place the far neighbours weigh 0 and are not read.
                    const double weight = (1 - std::fabs(px - (x0 + i))) * (1 - std::fabs(py - (y0 + j)));
                    if (weight <= 0)
                        continue;
                    double c[4];
                    // At the far edge the neighbour falls outside the picture, and clamping
                    // repeats the last column or row; the weights still add up to 1.
                    ReadComponents(source, std::clamp(x0 + i, sl, sr - 1), std::clamp(y0 + j, st, sb - 1), c);
                    for (int k = 0; k < 4; ++k)
                        values[k] += weight * c[k];
                }
            WriteComponents(out, x, y, values);
            ++written;
        }
    return written;
}

// Windowed-sinc scaling with the same mapping, refusals and return value as ReferenceScale, but
// with a tap count per direction. The two directions are combined as products of weights over a
// whole rectangle of source pixels, so the cost per pixel grows with the product of the tap
// counts. A null window means the Hann window.
int32_t QVBasicConverter::ReferenceResample(const CImageBufferSpec& source, const CImageBufferSpec& destination,
                                            int64_t horizontalTaps, int64_t verticalTaps, double (*window)(double),
                                            double cutoff)
{
    int sl, st, sr, sb, dl, dt, dr, db;
    if (!SameFormats(source, destination) || !HasEveryPlane(source) || !HasEveryPlane(destination) ||
        !WholeRect(PictureRect(source), sl, st, sr, sb) || !WholeRect(PictureRect(destination), dl, dt, dr, db))
        return 0;
    if (!window)
        window = &HannWindow;
    CImageBufferSpec out = destination;
    const double rx = double(sr - sl) / (dr - dl), ry = double(sb - st) / (db - dt);
    int32_t written = 0;
    for (int y = dt; y < db; ++y) {
        // Row taps depend on y alone, so they are made once per destination row; the range passed
        // in is the last valid row, not the excluded end.
        const Taps rows = MakeTaps((y - dt) * ry + st, ry, verticalTaps, cutoff, window, st, sb - 1);
        for (int x = dl; x < dr; ++x) {
            const Taps columns = MakeTaps((x - dl) * rx + sl, rx, horizontalTaps, cutoff, window, sl, sr - 1);
            double values[4] = {}, total = 0;
            for (size_t j = 0; j < rows.positions.size(); ++j)
                for (size_t i = 0; i < columns.positions.size(); ++i) {
                    const double weight = rows.weights[j] * columns.weights[i];
                    double c[4];
                    ReadComponents(source, columns.positions[i], rows.positions[j], c);
                    for (int k = 0; k < 4; ++k)
                        values[k] += weight * c[k];
                    total += weight;
                }
            // Sampled sinc weights do not add up to exactly 1; dividing by their total keeps a
            // flat area at its value. If the total is 0, the sums are written undivided.
            if (total != 0)
                for (double& v : values)
                    v /= total;
            WriteComponents(out, x, y, values);
            ++written;
        }
    }
    return written;
}
