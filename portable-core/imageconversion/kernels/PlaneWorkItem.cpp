#include "portable-core/imageconversion/kernels/PlaneWorkItem.h"

#include <algorithm>
#include <cstring>

#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

// Bytes of gapless rows copied with one call.
constexpr int32_t kBlockBytes = 65536;

}  // namespace

PlaneWorkItem PlaneWorkItem::Make(const QVKernelFrame& source, const QVKernelFrame& dest, int32_t format, int plane,
                                  int32_t width, int32_t height)
{
    PlaneWorkItem item;
    item.mSource = source.mPlanes[plane];
    item.mDest = dest.mPlanes[plane];
    item.mSourceStride = source.mStrides[plane];
    item.mDestStride = dest.mStrides[plane];
    if (width > 0 && height > 0) {
        item.mRowBytes = QVKernelFrame::GetPlaneElements(format, plane, width) * GetBytesPerElement(format, plane);
        item.mRows = QVKernelFrame::GetPlaneRows(format, plane, height);
    }
    return item;
}

void PlaneWorkItem::CopyRows() const
{
    if (!mSource || !mDest || mRowBytes <= 0)
        return;
    const bool gapless = mSourceStride == mRowBytes && mDestStride == mRowBytes;
    const int32_t step = gapless ? std::max<int32_t>(1, kBlockBytes / mRowBytes) : 1;
    for (int32_t y = 0; y < mRows; y += step)
        std::memcpy(DestRow(y), SourceRow(y), static_cast<size_t>(mRowBytes) * std::min(step, mRows - y));
}
