/*
 * Works out the size a kernel writes and checks by arithmetic whether its reads and writes stay
 * inside the caller's planes. Regions and kernel strides come from the finished search, while row
 * lengths and plane sizes come from the caller's own traits, so what the search changed in its
 * copies does not move the limits. Both checks go plane by plane and stop at the first one that
 * does not fit.
 */
#include "portable-core/imageconversion/converter/QVBufferBounds.h"

#include <algorithm>

#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/TruncateToInt32.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/QVUnitTag.h"

namespace {

// A halving kernel leaves out an odd last column or row.
int32_t Half(int32_t value) { return value / 2; }

// Whether rows x elements of a plane, from offset with the kernel's stride,
// lie in a plane of planeBytes whose own rows are planeStride bytes.
bool FitsPlane(int64_t offset, int64_t rows, int64_t rowBytes, int64_t stride, int64_t planeStride,
               int64_t planeBytes)
{
    // An empty region touches no byte, so it fits whatever its offset is.
    if (rows <= 0 || rowBytes <= 0)
        return true;
    if (offset < 0 || rowBytes > stride || rowBytes > planeStride)
        return false;
    // The last row needs only its own bytes, not a full stride: 4 rows of 100 bytes at stride 128
    // from offset 0 end at 3 * 128 + 100 = 484, so a plane of 484 bytes is enough. The 64-bit
    // operands keep the product from overflowing.
    return offset + (rows - 1) * stride + rowBytes <= planeBytes;
}

}  // namespace

void QVBufferBounds::GetOutputSize(int32_t scalingMode, int32_t rotation, int32_t width, int32_t height,
                                   const CImageRect& target, int32_t& outWidth, int32_t& outHeight)
{
    outWidth = width;
    outHeight = height;
    switch (scalingMode) {
    case kScalingNone:
    case kScalingDeinterlace:
        break;
    case kScalingHalfWidth:
        outWidth = Half(width);
        break;
    case kScalingHalfHeight:
        outHeight = Half(height);
        break;
    case kScalingOneFourth:
        outWidth = Half(width);
        outHeight = Half(height);
        break;
    default:
        outWidth = TruncateToInt32(target.mRight - target.mLeft);
        outHeight = TruncateToInt32(target.mBottom - target.mTop);
        // Returns before the swap below, because the target rectangle is already in the
        // destination's orientation.
        return;
    }
    // Halving comes first, in source orientation, and the swap after it: 1920x1080 at one-fourth
    // is 960x540 and leaves here as 540x960 when turned by 90 degrees. The range test relies on
    // the rotation values that exchange the axes being consecutive.
    if (rotation >= kRotationBackslash && rotation <= kRotation90CCW)
        std::swap(outWidth, outHeight);
}

int32_t QVBufferBounds::GetSourceOriginX(const QVBasicConverterSearch& search)
{
    // The bounds check has to start at the column the kernel really reads, so this choice must
    // stay in step with the rotate unit.
    if (search.mSet.mDispatchKind == QVCONVERTER_ROTATE)
        return TruncateToInt32(GetAlignedPlaneRect(search.mSource).mLeft);
    return QVKernelFrame::ForSource(search.mSource).mOriginX;
}

int QVBufferBounds::FindSourcePlaneOutside(const CImageTraits& callerSource, const QVBasicConverterSearch& search)
{
    const CImageTraits& source = search.mSource;
    const QVKernelFrame frame = QVKernelFrame::ForSource(source);
    // Nothing is read from an empty region, so no plane can be left.
    if (frame.mWidth <= 0 || frame.mHeight <= 0)
        return -1;
    const int32_t originX = GetSourceOriginX(search);
    const int32_t format = source.mFormat.mPixelFormat;
    for (int plane = 0; plane < GetPlaneCount(format); ++plane) {
        const int64_t callerStride = callerSource.GetPlaneRowBytes(plane);
        // A dropped top field starts the planes one row of the caller's down.
        const int64_t base = search.mTopFieldDropped ? callerStride : 0;
        // Example: with a caller row of 1920 bytes, a dropped top field and a frame stride of
        // 3840, row r of the first plane starts 1920 + r * 3840 bytes in, plus the region's own
        // offset. A negative origin becomes -1, which FitsPlane refuses.
        const int64_t offset =
            originX < 0 || frame.mOriginY < 0
                ? -1
                : base + QVKernelFrame::GetPlaneOffset(format, plane, originX, frame.mOriginY, frame.mStrides[plane]);
        const int64_t rowBytes = int64_t{QVKernelFrame::GetPlaneElements(format, plane, frame.mWidth)} *
                                 GetBytesPerElement(format, plane);
        if (!FitsPlane(offset, QVKernelFrame::GetPlaneRows(format, plane, frame.mHeight), rowBytes,
                       frame.mStrides[plane], callerStride, callerSource.GetPlaneByteSize(plane)))
            return plane;
    }
    return -1;
}

int QVBufferBounds::FindDestinationPlaneOutside(const CImageTraits& callerDestination,
                                                const QVBasicConverterSearch& search, const CImageRect& target,
                                                int32_t outWidth, int32_t outHeight)
{
    const CImageTraits& destination = search.mDest;
    const int32_t format = destination.mFormat.mPixelFormat;
    // The target has to be the rectangle as the crop placed it, since its left edge may have been
    // lowered to a multiple of 16.
    const int32_t x = TruncateToInt32(target.mLeft);
    const int32_t y = TruncateToInt32(target.mTop);
    for (int plane = 0; plane < GetPlaneCount(format); ++plane) {
        const int64_t callerStride = callerDestination.GetPlaneRowBytes(plane);
        const int64_t offset = x < 0 || y < 0 ? -1 : QVKernelFrame::GetPlaneOffset(format, plane, x, y, callerStride);
        const int64_t rowBytes =
            int64_t{QVKernelFrame::GetPlaneElements(format, plane, outWidth)} * GetBytesPerElement(format, plane);
        const int64_t rows = QVKernelFrame::GetPlaneRows(format, plane, outHeight);
        if (!FitsPlane(offset, rows, rowBytes, QVKernelFrame::GetStride(destination, plane), callerStride,
                       callerDestination.GetPlaneByteSize(plane)))
            return plane;
        // Each written row must also end inside its own row of the plane: a
        // row length below the target's right edge would carry the output
        // into the next row, outside the target.
        if (rows > 0 && rowBytes > 0 &&
            QVKernelFrame::GetPlaneOffset(format, plane, x, 0, callerStride) + rowBytes > callerStride)
            return plane;
    }
    return -1;
}
