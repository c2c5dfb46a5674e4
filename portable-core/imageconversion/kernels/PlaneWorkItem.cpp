#include "portable-core/imageconversion/kernels/PlaneWorkItem.h"

#include "portable-core/imageconversion/ImagePixelFormat.h"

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
