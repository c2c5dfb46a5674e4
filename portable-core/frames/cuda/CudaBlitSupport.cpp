#include "portable-core/frames/cuda/CudaBlitSupport.h"

#include <algorithm>

#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/TruncateToInt32.h"

namespace cudablit {

AFResult Report(AFResult code, const CAbstractFrameConversionRunState& state, int line)
{
    const CRelayLoggerPtr logger = state.GetConverter() ? state.GetConverter()->GetLogger() : CRelayLoggerPtr();
    return CAbstractFrameConverter::LogConversionError(code, logger, "Perform", "Line", line);
}

int64_t PlaneRowBytes(const CImageBufferSpec& spec, int plane)
{
    if (plane >= GetPlaneCount(spec.mFormat.mPixelFormat))
        return 0;
    return spec.GetPlaneRowBytes(plane);
}

int64_t PlaneRows(const CImageBufferSpec& spec, int plane)
{
    if (plane >= GetPlaneCount(spec.mFormat.mPixelFormat))
        return 0;
    return spec.GetPlaneRowCount(plane);
}

void GetRegion(const CImageBufferSpec& spec, int& width, int& height)
{
    const CImageRect offsets = GetAlignedPlaneRect(spec);
    width = TruncateToInt32(spec.GetEffectiveWidth() - offsets.mLeft - offsets.mRight);
    height = TruncateToInt32(spec.GetEffectiveHeight() - offsets.mTop - offsets.mBottom);
}

uint8_t* GetRegionOrigin(const CImageBufferSpec& spec, int plane)
{
    uint8_t* base = spec.mPlanes[plane];
    if (!base)
        return nullptr;
    const int32_t format = spec.mFormat.mPixelFormat;
    const CImageRect offsets = GetAlignedPlaneRect(spec);
    const int64_t rows = TruncateToInt32(offsets.mTop) >> GetVerticalShift(format, plane);
    const int64_t columns = (TruncateToInt32(offsets.mLeft) & -16) >> GetHorizontalShift(format, plane);
    return base + rows * PlaneRowBytes(spec, plane) + columns * GetBytesPerElement(format, plane);
}

CImageBufferSpec GetRegionView(const CImageBufferSpec& spec)
{
    CImageBufferSpec view = spec;
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat) && plane < 4; ++plane)
        view.mPlanes[plane] = GetRegionOrigin(spec, plane);
    return view;
}

bool PassFitsPlane(const CImageBufferSpec& spec, int plane, int64_t columns, int64_t rows, int elementBytes,
                   int64_t rowStride)
{
    if (!spec.mPlanes[plane])
        return false;
    const int64_t rowBytes = PlaneRowBytes(spec, plane);
    const int64_t planeRows = PlaneRows(spec, plane);
    if (rowBytes <= 0 || planeRows <= 0 || rowBytes * planeRows >= (int64_t{1} << 31))
        return false;
    if (columns <= 0 || rows <= 0)
        return true;
    return columns * elementBytes <= rowBytes && rows * rowStride <= planeRows;
}

bool PassFitsFrame(const CImageBufferSpec& view, const CImageBufferSpec& frame, int plane, int64_t columns,
                   int64_t rows, int elementBytes)
{
    if (!PassFitsPlane(view, plane, columns, rows, elementBytes) || !PassFitsPlane(frame, plane, 1, 1, 1))
        return false;
    if (columns <= 0 || rows <= 0)
        return true;
    const uint8_t* first = frame.mPlanes[plane];
    const uint8_t* end = first + PlaneRowBytes(frame, plane) * PlaneRows(frame, plane);
    const uint8_t* start = view.mPlanes[plane];
    if (start < first || start >= end)
        return false;
    const int64_t last = (rows - 1) * PlaneRowBytes(view, plane) + columns * elementBytes;
    return last <= end - start;
}

}  // namespace cudablit

namespace {

// The copy covers what both sides hold: device rows are padded to the
// driver's pitch, and a device plane may hold fewer rows than the host's, so
// the source's width or height alone would write past the destination's rows.
CUresult CopyPlane(CCudaFrameDevice& device, CCudaPlaneCopyDesc source, const CCudaPlaneCopyDesc& destination)
{
    source.widthInBytes = std::min(source.widthInBytes, destination.widthInBytes);
    source.height = std::min(source.height, destination.height);
    return device.Memcpy2D(source, destination);
}

}  // namespace

CUresult CopyHostPlaneToCuda(CCudaFrameDevice& device, const CImageBufferSpec& cpu, const CCudaOnDeviceSpec& spec,
                             int plane)
{
    return CopyPlane(device, MakeHostPlaneCopyDesc(cpu, plane), MakeDevicePlaneCopyDesc(spec, plane));
}

CUresult CopyCudaPlaneToHost(CCudaFrameDevice& device, const CCudaOnDeviceSpec& spec, const CImageBufferSpec& cpu,
                             int plane)
{
    return CopyPlane(device, MakeDevicePlaneCopyDesc(spec, plane), MakeHostPlaneCopyDesc(cpu, plane));
}
