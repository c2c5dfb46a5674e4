#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferPoolStore.h"
#include "portable-core/frames/corevideo/CoreVideoPixelBuffers.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatCoreVideo.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

using Frame = CCoreVideoPixelBufferFrame;
using DevicePtr = CCountedPtr<CCoreVideoFrameDevice>;

const TRegisteredConstructor<Frame, const DevicePtr&, const CAbstractFrameSpec&> sConstructor1;
const TRegisteredConstructor<Frame, CCoreVideoFrameDevice*, const CAbstractFrameSpec&> sConstructor2;
const TRegisteredConstructor<Frame, DevicePtr&, CAbstractFrameSpec&> sConstructor3;
const TRegisteredConstructor<Frame, const CCountedPtr<CAbstractFrameStore>&> sConstructor4;
const TRegisteredConstructor<Frame, const DevicePtr&, CAbstractFrameSpec, CVPixelBufferRef&> sConstructor5;
const TRegisteredConstructor<Frame, DevicePtr&, CAbstractFrameSpec&, CVPixelBufferRef> sConstructor6;
const TRegisteredConstructor<Frame, CCoreVideoPixelBufferPoolStore*, CVPixelBufferRef&> sConstructor7;
const TRegisteredDynCast<Frame> sDynCast;

constexpr const char kDoMapOrigin[] =
    "virtual AFResult CCoreVideoPixelBufferFrame::DoMap(CImageBufferSpec &, const CAbstractFrameMapMode &)";
constexpr const char kDoUnmapOrigin[] = "virtual AFResult CCoreVideoPixelBufferFrame::DoUnmap()";

// A new buffer for the store's frame description on the store's device (0x80004003 for
// no store; a device of another kind is refused when the buffer is made).
CVPixelBufferRef MakeBufferForStore(const CAbstractFrameStorePtr& store)
{
    if (!store)
        NoxThrowResult(kNoxResultInvalidPointer);
    const DevicePtr device = CrossModuleCast<CCoreVideoFrameDevice>(store->GetDevice());
    return UCVCreatePixelBuffer(device.get(), store->GetSpec());
}

// Rows a plane of the buffer holds, extended rows included. A packed
// buffer's extended rows are reported, not measured, so its data size bounds
// them.
int64_t PlaneRows(CVPixelBufferRef buffer, int planes, int plane)
{
    if (planes > 1)
        return static_cast<int64_t>(CVPixelBufferGetHeightOfPlane(buffer, plane));
    size_t top = 0;
    size_t bottom = 0;
    CVPixelBufferGetExtendedPixels(buffer, nullptr, nullptr, &top, &bottom);
    const size_t rowBytes = CVPixelBufferGetBytesPerRow(buffer);
    const size_t stored = rowBytes ? CVPixelBufferGetDataSize(buffer) / rowBytes : 0;
    return static_cast<int64_t>(std::min(CVPixelBufferGetHeight(buffer) + top + bottom, stored));
}

}  // namespace

Frame::CCoreVideoPixelBufferFrame(const DevicePtr& device, const CAbstractFrameSpec& spec)
    : CCoreVideoFrame(CAbstractFrameDevicePtr(device), spec, UCVCreatePixelBuffer(device.get(), spec),
                      CAbstractFrameLockedPtr())
{
}

Frame::CCoreVideoPixelBufferFrame(const CAbstractFrameStorePtr& store)
    : CCoreVideoFrame(store, MakeBufferForStore(store))
{
}

Frame::CCoreVideoPixelBufferFrame(CCoreVideoPixelBufferPoolStore* store, CVPixelBufferRef buffer)
    : CCoreVideoFrame(CAbstractFrameStorePtr(store), CVPixelBufferRetain(buffer))
{
}

Frame::CCoreVideoPixelBufferFrame(const DevicePtr& device, const CAbstractFrameSpec& spec, CVPixelBufferRef buffer)
    : CCoreVideoFrame(CAbstractFrameDevicePtr(device), spec, CVPixelBufferRetain(buffer), CAbstractFrameLockedPtr())
{
}

Frame::CCoreVideoPixelBufferFrame(const DevicePtr& device, const CAbstractFrameSpec& spec, IOSurfaceRef surface,
                                  const CAbstractFrameLockedPtr& aliasingParent)
    : CCoreVideoFrame(CAbstractFrameDevicePtr(device), spec,
                      UCVCreatePixelBufferWithSurface(device.get(), spec, surface), aliasingParent)
{
}

void Frame::Print(CLogText& text)
{
    text.AppendFormat(96, "[CCoreVideoPixelBufferFrame:%p PixelBufferRef:%p Spec:", static_cast<void*>(this),
                      static_cast<void*>(ImageRef));
    GetSpec().Print(text);
    text.Append("]");
}

AFResult Frame::RefuseMap(AFResult code)
{
    RelayLoggerPrintf(GetDevice()->GetLogger(), kDoMapOrigin, 5, "Error %d (%s) setting spec for a CoreVideo frame.",
                      code, NoxGetResultName(code));
    CVPixelBufferUnlockBaseAddress(ImageRef, mLockOptions);
    mLockOptions = 0;
    return code;
}

AFResult Frame::DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode)
{
    if (!ImageRef || !GetSpec().HasTraits()) {
        RelayLoggerPrintf(GetDevice()->GetLogger(), kDoMapOrigin, 5, "Tried to map a null CoreVideo frame.");
        return kNoxResultGenericFailure;
    }
    mLockOptions = (mode == kFrameMapModeAny || mode == kFrameMapModeRead) ? kCVPixelBufferLock_ReadOnly : 0;
    const CVReturn locked = CVPixelBufferLockBaseAddress(ImageRef, mLockOptions);
    if (locked < 0) {
        RelayLoggerPrintf(GetDevice()->GetLogger(), kDoMapOrigin, 5, "Error %d (%s) mapping a CoreVideo frame.",
                          locked, NoxGetResultName(locked));
        mLockOptions = 0;
        return locked;
    }
    static_cast<CImageTraits&>(buffer) = GetSpec().GetTraits();
    for (uint8_t*& plane : buffer.mPlanes)
        plane = nullptr;
    const int32_t format = buffer.mFormat.mPixelFormat;
    const int planes = GetPlaneCount(format);
    if (planes == 0)
        return 0;

    // The buffer must be of the frame description's format and plane count; each plane's
    // row length is then the buffer's, and the traits may not ask for more
    // rows or a longer picture row than the plane holds.
    const OSType bufferFormat = CVPixelBufferGetPixelFormatType(ImageRef);
    const size_t bufferPlanes = CVPixelBufferIsPlanar(ImageRef) ? CVPixelBufferGetPlaneCount(ImageRef) : 1;
    if (GetPixelFormatForCVPixelFormat(bufferFormat, nullptr).mPixelFormat != format ||
        bufferPlanes != static_cast<size_t>(planes))
        return RefuseMap(kAFResultIncongruentParameters);
    buffer.mGeometry.mForcedAllocWidth = 0;
    for (int i = 0; i < planes; ++i) {
        const size_t rowBytes =
            planes == 1 ? CVPixelBufferGetBytesPerRow(ImageRef) : CVPixelBufferGetBytesPerRowOfPlane(ImageRef, i);
        // Rows that are no whole number of elements (3-byte pixels in 64-byte
        // rows) have no row length the traits could state.
        const int64_t elementBytes = GetBytesPerElement(format, i);
        const int64_t elements = static_cast<int64_t>(rowBytes) / elementBytes;
        const int64_t allocWidth = elements << GetHorizontalShift(format, i);
        if (static_cast<int64_t>(rowBytes) % elementBytes != 0 || allocWidth > INT32_MAX)
            return RefuseMap(kAFResultIncongruentParameters);
        buffer.mPlaneAllocWidth[i] = static_cast<int32_t>(allocWidth);
    }
    for (int i = planes; i < 4; ++i)
        buffer.mPlaneAllocWidth[i] = buffer.mPlaneAllocWidth[0];
    for (int i = 0; i < planes; ++i) {
        const int64_t pictureRow =
            (static_cast<int64_t>(buffer.mWidth) >> GetHorizontalShift(format, i)) * GetBytesPerElement(format, i);
        const int64_t pictureRows = static_cast<int64_t>(buffer.mHeight) >> GetVerticalShift(format, i);
        const int64_t rows = PlaneRows(ImageRef, planes, i);
        if (buffer.GetPlaneRowCount(i) > rows || pictureRows > rows || pictureRow > buffer.GetPlaneRowBytes(i) ||
            buffer.GetPlaneRowBytes(i) < 0)
            return RefuseMap(kAFResultIncongruentParameters);
    }
    for (int i = 0; i < planes; ++i) {
        void* base = planes == 1 ? CVPixelBufferGetBaseAddress(ImageRef) : CVPixelBufferGetBaseAddressOfPlane(ImageRef, i);
        if (!base) {
            for (uint8_t*& plane : buffer.mPlanes)
                plane = nullptr;
            return RefuseMap(kNoxResultInvalidPointer);
        }
        buffer.mPlanes[i] = static_cast<uint8_t*>(base);
    }
    return 0;
}

AFResult Frame::DoUnmap()
{
    const CVReturn result = CVPixelBufferUnlockBaseAddress(ImageRef, mLockOptions);
    if (result < 0)
        RelayLoggerPrintf(GetDevice()->GetLogger(), kDoUnmapOrigin, 5, "Error %d (%s) unmapping a CoreVideo frame.",
                          result, NoxGetResultName(result));
    return result;
}
