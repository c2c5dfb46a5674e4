#include "portable-core/frames/cuda/CHostMappedCudaFrameBase.h"

#include <atomic>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr const char* kConstructorOrigin =
    "CHostMappedCudaFrameBase::CHostMappedCudaFrameBase(const CCudaFrameDevicePtr &, const CAbstractFramePtr &, "
    "const CAbstractFrameMapMode &, const NoxRelativeTimeout &)";
constexpr const char* kDestructorOrigin = "CHostMappedCudaFrameBase::~CHostMappedCudaFrameBase()";
constexpr const char* kSpecOrigin = "CCudaOnDeviceSpec CHostMappedCudaFrameBase::MakeOnDeviceSpec() const";
constexpr AFResult kNoSegments = static_cast<AFResult>(0x8BF40001);
constexpr int kAllowedGapRows = 32;

std::atomic<int32_t> gRegisteredSegments{0};

// The scoped context lock; unlocks only what it locked.
class StContext {
public:
    explicit StContext(CAbstractFrameDevice* device)
    {
        mHolder.mDevice = device;
        mResult = LockFrameDeviceContext(mHolder);
    }
    ~StContext() { UnlockFrameDeviceContext(mHolder); }
    StContext(const StContext&) = delete;
    StContext& operator=(const StContext&) = delete;
    int32_t Result() const { return mResult; }

private:
    CAbstractFrameDeviceContextHolder mHolder;
    int32_t mResult = 0;
};

CUresult HostDevicePointer(const CCudaFrameDevice& device, CUdeviceptr* out, void* host)
{
    CCudaEntryPoint::Function function = device.Choose(kCuda_cuMemHostGetDevicePointer);
    if (!function)
        return CUDA_ERROR_UNKNOWN;
    if (device.IsV2Form(kCuda_cuMemHostGetDevicePointer, function))
        return reinterpret_cast<PFN_cuMemHostGetDevicePointer>(function)(out, host, 0);
    CUdeviceptr_v1 address = 0;
    const CUresult result = reinterpret_cast<PFN_cuMemHostGetDevicePointer_v1>(function)(&address, host, 0);
    if (result == CUDA_SUCCESS)
        *out = address;
    return result;
}

}  // namespace

int32_t CHostMappedCudaFrameBase::GetRegisteredSegmentCount()
{
    return gRegisteredSegments.load();
}

const CRelayLoggerPtr& CHostMappedCudaFrameBase::GetLibraryLogger() const
{
    return mDevice->GetLibrary() ? mDevice->GetLibrary()->GetLogger() : mDevice->GetLogger();
}

CHostMappedCudaFrameBase::CHostMappedCudaFrameBase(const CCudaFrameDevicePtr& device, const CAbstractFramePtr& frame,
                                                   const CAbstractFrameMapMode& mode,
                                                   const NoxRelativeTimeout& timeout)
    : mDevice(device)
{
    if (!mDevice || !frame)
        NoxThrowResult(kNoxResultInvalidPointer);
    mMapping = frame->Map(mode, timeout, &mMapResult);
    if ((static_cast<int>(mode) & 7) == 0)
        NoxThrowResult(kNoxResultInvalidPointer);
    const CRelayLoggerPtr& logger = GetLibraryLogger();
    NoxThrowIfFailed(CAbstractFrameConverter::LogConversionError(mMapResult, logger, "CHostMappedCudaFrameBase",
                                                                 "Line", 1565));
    const CImageBufferSpec& buffer = mMapping.mBuffer;
    const int planes = GetPlaneCount(buffer.mFormat.mPixelFormat);
    AFResult code = 0;
    size_t total = 0;
    if (CImageBufferSpec::IsContiguous(buffer, &total, kAllowedGapRows)) {
        if (planes > 0 && total > 0 && total <= INT32_MAX) {
            mSegmentCount = 1;
            mSegmentSizes[0] = static_cast<int32_t>(total);
        }
    } else {
        for (int plane = 0; plane < planes && plane < 4; ++plane) {
            const int64_t size = buffer.GetPlaneByteSize(plane);
            if (!buffer.mPlanes[plane] || size <= 0 || size > INT32_MAX) {
                mSegmentCount = 0;
                break;
            }
            mSegmentSizes[mSegmentCount++] = static_cast<int32_t>(size);
        }
    }
    {
        StContext lock(mDevice.get());
        code = lock.Result();
        if (code == 0 && mSegmentCount == 0)
            code = kNoSegments;
        const CCudaLibrary& cuda = *mDevice->GetLibrary();
        auto hostRegister = cuda.Get<PFN_cuMemHostRegister>(kCuda_cuMemHostRegister);
        int registered = 0;
        CUresult failure = CUDA_SUCCESS;
        for (; code == 0 && registered < mSegmentCount; ++registered) {
            void* start = buffer.mPlanes[registered];
            failure = hostRegister ? hostRegister(start, static_cast<size_t>(mSegmentSizes[registered]),
                                                  CU_MEMHOSTREGISTER_DEVICEMAP)
                                   : CUDA_ERROR_UNKNOWN;
            if (failure != CUDA_SUCCESS) {
                RelayLoggerPrintf(logger, kConstructorOrigin, 5,
                                  "Cuda error %d (%s) mapping segment at %p, size %d, currently %d segments are "
                                  "mapped.",
                                  failure, CudaResultNameText(static_cast<unsigned int>(failure)), start,
                                  mSegmentSizes[registered], gRegisteredSegments.load());
                break;
            }
            gRegisteredSegments.fetch_add(1);
        }
        for (int segment = 0; code == 0 && failure == CUDA_SUCCESS && segment < mSegmentCount; ++segment) {
            CUdeviceptr address = 0;
            failure = HostDevicePointer(*mDevice, &address, buffer.mPlanes[segment]);
            if (failure != CUDA_SUCCESS)
                RelayLoggerPrintf(logger, kConstructorOrigin, 5,
                                  "Cuda error %d (%s) getting device pointer for segment at %p, size %d.", failure,
                                  CudaResultNameText(static_cast<unsigned int>(failure)),
                                  static_cast<void*>(buffer.mPlanes[segment]), mSegmentSizes[segment]);
        }
        if (code == 0 && failure != CUDA_SUCCESS) {
            Unregister(registered);
            code = CudaResultToAFResult(static_cast<unsigned int>(failure));
        }
    }
    if (code != 0) {
        mSegmentCount = 0;
        NoxThrowIfFailed(
            CAbstractFrameConverter::LogConversionError(code, logger, "CHostMappedCudaFrameBase", "Line", 1651));
    }
}

CHostMappedCudaFrameBase::~CHostMappedCudaFrameBase()
{
    if (mSegmentCount > 0) {
        StContext lock(mDevice.get());
        Unregister(mSegmentCount);
    }
}

void CHostMappedCudaFrameBase::Unregister(int count)
{
    auto hostUnregister = mDevice->GetLibrary()->Get<PFN_cuMemHostUnregister>(kCuda_cuMemHostUnregister);
    for (int segment = count - 1; segment >= 0; --segment) {
        void* start = mMapping.mBuffer.mPlanes[segment];
        const CUresult result = hostUnregister ? hostUnregister(start) : CUDA_ERROR_UNKNOWN;
        if (result != CUDA_SUCCESS)
            RelayLoggerPrintf(GetLibraryLogger(), kDestructorOrigin, 5, "Cuda error %d (%s) unmapping segment at %p.",
                              result, CudaResultNameText(static_cast<unsigned int>(result)), start);
        gRegisteredSegments.fetch_sub(1);
    }
}

CCudaOnDeviceSpec CHostMappedCudaFrameBase::MakeOnDeviceSpec() const
{
    if (mSegmentCount == 0)
        NoxThrowResult(kNoSegments);
    const CImageBufferSpec& buffer = mMapping.mBuffer;
    CUdeviceptr planes[4] = {};
    {
        // The driver answers device addresses only in the device's context.
        StContext lock(mDevice.get());
        NoxThrowIfFailed(lock.Result());
        for (int segment = 0; segment < mSegmentCount; ++segment) {
            const CUresult result = HostDevicePointer(*mDevice, &planes[segment], buffer.mPlanes[segment]);
            if (result != CUDA_SUCCESS) {
                RelayLoggerPrintf(GetLibraryLogger(), kSpecOrigin, 5,
                                  "Cuda error %d (%s) getting device pointer for segment at %p, size %d.", result,
                                  CudaResultNameText(static_cast<unsigned int>(result)),
                                  static_cast<void*>(buffer.mPlanes[segment]), mSegmentSizes[segment]);
                NoxThrowResult(CudaResultToAFResult(static_cast<unsigned int>(result)));
            }
        }
    }
    // Planes inside one segment keep their host distances.
    const int count = GetPlaneCount(buffer.mFormat.mPixelFormat);
    for (int plane = mSegmentCount; plane < count && plane < 4; ++plane)
        planes[plane] = planes[plane - 1] + static_cast<CUdeviceptr>(reinterpret_cast<uintptr_t>(buffer.mPlanes[plane]) -
                                                                    reinterpret_cast<uintptr_t>(buffer.mPlanes[plane - 1]));
    return CCudaOnDeviceSpec(static_cast<const CImageTraits&>(buffer), planes);
}
