// Two kernels that read a picture without converting it: a 32-bit checksum
// of every byte of the region and histograms of its components. Both leave
// out the given columns at the right and rows at the bottom; the region of
// each plane starts at the picture's own first pixel.
#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

namespace {

// The part of plane p the two kernels read: its first byte, stride, bytes a
// row and rows.
struct AnalysedPlane {
    const uint8_t* start = nullptr;
    // Kept at 64 bits so that y * stride in the callers is worked out in 64 bits and cannot
    // overflow a 32-bit int on a large picture.
    int64_t stride = 0;
    int32_t rowBytes = 0;
    int32_t rows = 0;
};

// Margins are taken off in whole-picture pixels first, and only then turned into the plane's own
// elements and rows, so subsampled planes shrink along with the luma.
AnalysedPlane GetPlane(const QVKernelContext& context, const QVKernelFrame& frame, int plane)
{
    const int32_t format = context.mSource->mFormat.mPixelFormat;
    const int32_t columns = frame.mWidth - context.mMarginRight;
    const int32_t rows = frame.mHeight - context.mMarginBottom;
    AnalysedPlane result;
    result.start = frame.mPlanes[plane];
    result.stride = frame.mStrides[plane];
    // Margins as large as the picture, say 100 columns with a right margin of 100, leave rowBytes
    // and rows at 0, so the callers' row loops do not run.
    if (columns > 0 && rows > 0) {
        result.rowBytes = QVKernelFrame::GetPlaneElements(format, plane, columns) * GetBytesPerElement(format, plane);
        result.rows = QVKernelFrame::GetPlaneRows(format, plane, rows);
    }
    return result;
}

bool HasEveryPlane(const CImageBufferSpec& spec)
{
    // Checks just the planes the format uses; a pointer beyond that count may be null.
    for (int p = 0; p < GetPlaneCount(spec.mFormat.mPixelFormat); ++p)
        if (!spec.mPlanes[p])
            return false;
    return true;
}

using Histograms = uint64_t[4][256];

// Counts the elements of one row into the tables the format and plane name.
void CountRow(Histograms& h, int32_t format, int plane, const uint8_t* row, int32_t bytes)
{
    // For YUV formats table 0 takes luma and tables 1 and 2 the first and second chroma component.
    // A case that returns has counted the whole row; one that breaks leaves it to the bytewise
    // loop at the end.
    switch (format) {
    case k422UYVY:
        // Four bytes carry two pixels, so table 0 gains two counts for each one in tables 1 and 2.
        // The step reads up to row[x + 3], so bytes must be a multiple of 4.
        for (int32_t x = 0; x < bytes; x += 4) {
            ++h[1][row[x]];
            ++h[0][row[x + 1]];
            ++h[2][row[x + 2]];
            ++h[0][row[x + 3]];
        }
        return;
    case k422YUYV:
        for (int32_t x = 0; x < bytes; x += 4) {
            ++h[0][row[x]];
            ++h[1][row[x + 1]];
            ++h[0][row[x + 2]];
            ++h[2][row[x + 3]];
        }
        return;
    case kARGB:
    case kBGRA:
    case kRGBA:
        // Tables follow byte position, not colour: alpha lands in table 0 for kARGB but in table 3
        // for kBGRA and kRGBA.
        for (int32_t x = 0; x < bytes; x += 4)
            for (int k = 0; k < 4; ++k)
                ++h[k][row[x + k]];
        return;
    case kRGB565:
        for (int32_t x = 0; x < bytes; x += 2) {
            // Low byte first. Bytes 0x1F, 0xF8 give v = 0xF81F: bin 31 << 3 = 248 in tables 0 and
            // 2, bin 0 in table 1. The shifts scale the fields to the 8-bit range, so only every
            // eighth (table 1: every fourth) bin can fill.
            const unsigned v = row[x] | (row[x + 1] << 8);
            ++h[0][(v >> 11) << 3];
            ++h[1][((v >> 5) & 63) << 2];
            ++h[2][(v & 31) << 3];
        }
        return;
    case k420SemiPlanarUV:
    case k420SemiPlanarVU:
    case k420SemiPlanarUVTiled64x32Swizzled:
    case k420SemiPlanarUVTiled64x16:
        if (plane == 1) {
            // 3 - first is the other chroma table, so U is counted in table 1 and V in table 2 for
            // either byte order.
            const int first = format == k420SemiPlanarVU ? 2 : 1;
            for (int32_t x = 0; x < bytes; x += 2) {
                ++h[first][row[x]];
                ++h[3 - first][row[x + 1]];
            }
            return;
        }
        break;
    case k420SemiPlanarUV16:
        // The high byte of each little-endian sample.
        if (plane == 1) {
            for (int32_t x = 0; x < bytes; x += 4) {
                ++h[1][row[x + 1]];
                ++h[2][row[x + 3]];
            }
        } else {
            for (int32_t x = 0; x < bytes; x += 2)
                ++h[0][row[x + 1]];
        }
        return;
    case kRGBA64:
        for (int32_t x = 0; x < bytes; x += 8)
            for (int k = 0; k < 4; ++k)
                ++h[k][row[x + 2 * k + 1]];
        return;
    default:
        break;
    }
    // Planar formats and the luma of 8-bit semi-planar ones: the plane number is the table, so it
    // must stay below 4.
    for (int32_t x = 0; x < bytes; ++x)
        ++h[plane][row[x]];
}

}  // namespace

// The result travels in mStatus itself: 0 when a plane is missing, otherwise the checksum, which
// can read as negative once cast to int32_t.
void PictureChecksum(QVKernelContext* context)
{
    const CImageBufferSpec& spec = *context->mSource;
    if (!HasEveryPlane(spec)) {
        context->mStatus = 0;
        return;
    }
    const QVKernelFrame frame = QVKernelFrame::ForSource(spec);
    const ChecksumRow checksum = SelectChecksumRow(NoxCpuInfo.featureFlags);
    // Carried through all rows and planes, each row starting from the last one's value, so the
    // bytes between row end and stride stay out. An empty region keeps 0 and is reported as 1.
    uint32_t h = 0;
    for (int p = 0; p < GetPlaneCount(spec.mFormat.mPixelFormat); ++p) {
        const AnalysedPlane plane = GetPlane(*context, frame, p);
        for (int32_t y = 0; y < plane.rows; ++y)
            h = checksum(plane.start + y * plane.stride, plane.rowBytes, h);
    }
    // 0 means "no checksum" to the caller.
    context->mStatus = static_cast<int32_t>(h == 0 ? 1 : h);
}

void PictureHistogram(QVKernelContext* context)
{
    const CImageBufferSpec& spec = *context->mSource;
    // The caller provides the work area, 4 x 256 64-bit counters (8192 bytes). Counts are added to
    // what it already holds; nothing here clears it.
    auto* histograms = static_cast<Histograms*>(context->mWorkArea);
    if (!histograms || !HasEveryPlane(spec)) {
        context->mStatus = kQVStatusFailed;
        return;
    }
    const QVKernelFrame frame = QVKernelFrame::ForSource(spec);
    const int32_t format = spec.mFormat.mPixelFormat;
    for (int p = 0; p < GetPlaneCount(format); ++p) {
        const AnalysedPlane plane = GetPlane(*context, frame, p);
        for (int32_t y = 0; y < plane.rows; ++y)
            CountRow(*histograms, format, p, plane.start + y * plane.stride, plane.rowBytes);
    }
    context->mStatus = kQVStatusDone;
}

const ConverterFunction kQVChecksumKernels[4] = {nullptr, nullptr, nullptr, &PictureChecksum};
const ConverterFunction kQVHistogramKernels[4] = {nullptr, nullptr, nullptr, &PictureHistogram};
