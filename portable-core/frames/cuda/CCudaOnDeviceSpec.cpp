#include "portable-core/frames/cuda/CCudaOnDeviceSpec.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

constexpr const char* kAllocateOrigin =
    "static CImageBufferSpec CCudaOnDeviceSpec::AllocateOnDevice(const CCudaFrameDevicePtr &, const "
    "CAbstractFrameSpec &, int *)";
constexpr const char* kFreeOrigin = "void CCudaOnDeviceSpec::FreeIfAllocated(const CCudaFrameDevicePtr &)";

bool IsSemiPlanar(int32_t format)
{
    return format == 12 || format == 13 || format == 15;
}

// The scoped context lock; unlocks only what it locked.
class StCudaContext {
public:
    explicit StCudaContext(CAbstractFrameDevice* device) { mHolder.mDevice = device; mResult = LockFrameDeviceContext(mHolder); }
    ~StCudaContext() { UnlockFrameDeviceContext(mHolder); }
    StCudaContext(const StCudaContext&) = delete;
    StCudaContext& operator=(const StCudaContext&) = delete;
    int32_t Result() const { return mResult; }

private:
    CAbstractFrameDeviceContextHolder mHolder;
    int32_t mResult = 0;
};

// The row length, in pixels, of as many whole elements as the pitch holds:
// the plane's row bytes then equal the pitch wherever the elements divide it.
int32_t WidthForPitch(int32_t format, int plane, size_t pitch)
{
    const int bytes = GetBytesPerElement(format, plane);
    if (bytes <= 0)
        return 0;
    return static_cast<int32_t>((pitch / static_cast<size_t>(bytes)) << GetHorizontalShift(format, plane));
}

AFResult Allocate(CCudaFrameDevice& device, CImageBufferSpec& result, int& segments)
{
    const int32_t format = result.mFormat.mPixelFormat;
    if (IsSemiPlanar(format)) {
        // The planes are laid out at the picture's height below, so the
        // block is sized for that height (and at least for the rows asked):
        // traits with shorter planes would otherwise put the chroma plane
        // past the end of the block.
        CImageBufferSpec laidOut = result;
        for (int plane = 0; plane < 4; ++plane)
            laidOut.mPlaneAllocHeight[plane] = result.GetEffectiveHeight();
        const int64_t rows = std::max(result.GetPlaneRowCount(0) + result.GetPlaneRowCount(1),
                                      laidOut.GetPlaneRowCount(0) + laidOut.GetPlaneRowCount(1));
        const int64_t rowBytes = result.GetPlaneRowBytes(0);
        // The driver takes int sizes: larger ones would wrap into a block
        // smaller than the planes.
        if (rows > INT32_MAX || rowBytes > INT32_MAX)
            return CudaResultToAFResult(CUDA_ERROR_INVALID_VALUE);
        CUdeviceptr address = 0;
        size_t pitch = 0;
        const CUresult code =
            device.MemAllocPitch(&address, &pitch, static_cast<int>(rows), static_cast<int>(rowBytes));
        if (code != CUDA_SUCCESS)
            return CudaResultToAFResult(static_cast<unsigned int>(code));
        const int32_t height = result.GetEffectiveHeight();
        for (int plane = 0; plane < 4; ++plane) {
            if (pitch != 0)
                result.mPlaneAllocWidth[plane] = WidthForPitch(format, 0, pitch);
            result.mPlaneAllocHeight[plane] = height;
        }
        if (!CImageBufferSpec::AssignAdjacentPlanes(result, reinterpret_cast<uint8_t*>(address), 0)) {
            device.MemFree(address);
            return kNoxResultInvalidPointer;
        }
        segments = 1;
        return 0;
    }
    const int planes = GetPlaneCount(format);
    if (planes < 1)
        return CudaResultToAFResult(CUDA_ERROR_INVALID_DEVICE);
    for (int plane = 0; plane < planes; ++plane) {
        const int64_t rows = result.GetPlaneRowCount(plane);
        const int64_t rowBytes = result.GetPlaneRowBytes(plane);
        CUdeviceptr address = 0;
        size_t pitch = 0;
        // Sizes past an int are refused rather than wrapped (see above).
        CUresult code = CUDA_ERROR_INVALID_VALUE;
        if (rows <= INT32_MAX && rowBytes <= INT32_MAX)
            code = device.MemAllocPitch(&address, &pitch, static_cast<int>(rows), static_cast<int>(rowBytes));
        if (code != CUDA_SUCCESS) {
            for (int done = 0; done < plane; ++done)
                device.MemFree(reinterpret_cast<CUdeviceptr>(result.mPlanes[done]));
            for (uint8_t*& pointer : result.mPlanes)
                pointer = nullptr;
            return CudaResultToAFResult(static_cast<unsigned int>(code));
        }
        result.mPlanes[plane] = reinterpret_cast<uint8_t*>(address);
        result.mPlaneAllocWidth[plane] = WidthForPitch(format, plane, pitch);
    }
    segments = planes;
    return 0;
}

}  // namespace

CCudaOnDeviceSpec::CCudaOnDeviceSpec(const CCountedPtr<CCudaFrameDevice>& device, const CAbstractFrameSpec& spec)
{
    mBufferSpec = AllocateOnDevice(device, spec, &mSegmentsToFree);
}

CCudaOnDeviceSpec::CCudaOnDeviceSpec(const CImageTraits& traits, const CUdeviceptr planes[])
{
    static_cast<CImageTraits&>(mBufferSpec) = traits;
    const int count = GetPlaneCount(traits.mFormat.mPixelFormat);
    for (int plane = 0; plane < count && plane < 4; ++plane)
        mBufferSpec.mPlanes[plane] = reinterpret_cast<uint8_t*>(planes[plane]);
}

CCudaOnDeviceSpec::CCudaOnDeviceSpec(const CImageTraits& traits, CUdeviceptr base, int pitch)
{
    static_cast<CImageTraits&>(mBufferSpec) = traits;
    const int32_t format = traits.mFormat.mPixelFormat;
    const int32_t height = mBufferSpec.GetEffectiveHeight();
    for (int plane = 0; plane < 4; ++plane) {
        if (pitch > 0)
            mBufferSpec.mPlaneAllocWidth[plane] = WidthForPitch(format, 0, static_cast<size_t>(pitch));
        mBufferSpec.mPlaneAllocHeight[plane] = height;
    }
    if (!CImageBufferSpec::AssignAdjacentPlanes(mBufferSpec, reinterpret_cast<uint8_t*>(base), 0))
        NoxThrowResult(kNoxResultInvalidPointer);
}

CCudaOnDeviceSpec::CCudaOnDeviceSpec(const CImageTraits& traits, CUarray array) : mArray(array)
{
    static_cast<CImageTraits&>(mBufferSpec) = traits;
}

CImageBufferSpec CCudaOnDeviceSpec::AllocateOnDevice(const CCountedPtr<CCudaFrameDevice>& device,
                                                     const CAbstractFrameSpec& spec, int* segments)
{
    AFResult code = 0;
    CImageBufferSpec result;
    const int mode = static_cast<int>(spec.GetMapMode());
    if (!spec.HasTraits() || (mode & (kFrameMapModeRead | kFrameMapModeWrite)) != 0 ||
        spec.GetSubtype() != kFrameSubtypeDefault)
        code = kNoxResultInvalidArgument;
    CCudaAdapterIDPtr adapter;
    if (code == 0 && device) {
        CCountedPtr<CAbstractAdapterID> id = device->GetAdapterID();
        adapter = CCudaAdapterIDPtr(CrossModuleDynCast<CCudaAdapterID>::_GetExeDynCast()(id.get()));
    }
    if (code == 0 && (!adapter || (spec.GetAdapterID() && !adapter->IsSameAdapter(spec.GetAdapterID().get())) ||
                      adapter->GetDeviceOrdinal() < 0))
        code = CudaResultToAFResult(CUDA_ERROR_INVALID_DEVICE);
    int count = 0;
    if (code == 0) {
        static_cast<CImageTraits&>(result) = spec.GetTraits();
        // Without the device's context current the memory would belong to
        // whatever context the thread has, or to none.
        StCudaContext lock(device.get());
        code = lock.Result() != 0 ? lock.Result() : Allocate(*device, result, count);
    }
    if (code == 0) {
        if (segments)
            *segments = count;
        return result;
    }
    const CRelayLoggerPtr& logger =
        device && device->GetLibrary() ? device->GetLibrary()->GetLogger() : CRelayLoggerPtr();
    RelayLoggerPrintf(logger, kAllocateOrigin, 5, "Error %08X (%s) making on-device spec.",
                      static_cast<unsigned int>(code), NoxGetResultName(code));
    if (!NoxAreResultExceptionsDisabled())
        NoxThrowIfFailed(code);
    return CImageBufferSpec();
}

void CCudaOnDeviceSpec::FreeIfAllocated(const CCountedPtr<CCudaFrameDevice>& device)
{
    if (mSegmentsToFree <= 0 || !mBufferSpec.mPlanes[0] || !device)
        return;
    {
        StCudaContext lock(device.get());
        for (int plane = 0; plane < mSegmentsToFree && plane < 4; ++plane) {
            const CUdeviceptr pointer = reinterpret_cast<CUdeviceptr>(mBufferSpec.mPlanes[plane]);
            const CUresult code = device->MemFree(pointer);
            if (code != CUDA_SUCCESS)
                RelayLoggerPrintf(device->GetLibrary() ? device->GetLibrary()->GetLogger() : device->GetLogger(),
                                  kFreeOrigin, 5, "Cuda error %d (%s) releasing device memory at %p.", code,
                                  CudaResultNameText(static_cast<unsigned int>(code)),
                                  static_cast<void*>(mBufferSpec.mPlanes[plane]));
        }
    }
    mSegmentsToFree = 0;
}

void CCudaOnDeviceSpec::Print(CLogText& text) const
{
    text.AppendFormat(96, "[Array:%p SegmentsToFree:%d DevicePlanes:[", static_cast<void*>(mArray), mSegmentsToFree);
    const int count = GetPlaneCount(mBufferSpec.mFormat.mPixelFormat);
    for (int plane = 0; plane < count && plane < 4; ++plane)
        text.AppendFormat(64, "%s%p", plane == 0 ? "" : ", ", static_cast<void*>(mBufferSpec.mPlanes[plane]));
    text.Append("]]");
}

bool CCudaOnDeviceSpec::IsOneBlockFormat() const
{
    return IsSemiPlanar(mBufferSpec.mFormat.mPixelFormat);
}

bool CCudaOnDeviceSpec::IsSingleSurface() const
{
    return mArray != nullptr || IsOneBlockFormat();
}

CCudaPlaneCopyDesc MakeHostPlaneCopyDesc(const CImageBufferSpec& cpu, int plane)
{
    CCudaPlaneCopyDesc desc;
    desc.memoryType = CU_MEMORYTYPE_HOST;
    desc.host = cpu.mPlanes[plane];
    desc.pitch = static_cast<size_t>(cpu.GetPlaneRowBytes(plane));
    desc.widthInBytes = desc.pitch;
    desc.height = static_cast<size_t>(cpu.GetPlaneRowCount(plane));
    return desc;
}

CCudaPlaneCopyDesc MakeDevicePlaneCopyDesc(const CCudaOnDeviceSpec& spec, int plane)
{
    CCudaPlaneCopyDesc desc;
    desc.host = nullptr;
    if (spec.mArray) {
        desc.memoryType = CU_MEMORYTYPE_ARRAY;
        desc.array = spec.mArray;
    } else {
        desc.memoryType = CU_MEMORYTYPE_DEVICE;
        desc.device = reinterpret_cast<CUdeviceptr>(spec.mBufferSpec.mPlanes[plane]);
        desc.pitch = static_cast<size_t>(spec.mBufferSpec.GetPlaneRowBytes(plane));
    }
    desc.widthInBytes = static_cast<size_t>(spec.mBufferSpec.GetPlaneRowBytes(plane));
    desc.height = static_cast<size_t>(spec.mBufferSpec.GetPlaneRowCount(plane));
    return desc;
}
