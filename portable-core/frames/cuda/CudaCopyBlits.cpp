// The three plain copies between CPU memory and CUDA frames.

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CudaBlitSupport.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/frames/cuda/CudaToCudaBlit.h"
#include "portable-core/frames/cuda/CudaToMemoryBlit.h"
#include "portable-core/frames/cuda/MemoryToCudaBlit.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

using cudablit::Report;

template <class T>
T* As(const CAbstractFramePtr& frame)
{
    return frame ? CrossModuleDynCast<T>::_GetExeDynCast()(frame.get()) : nullptr;
}

// The destination checks shared by the three nodes: 0 or the code to return.
template <class Destination>
AFResult CheckDestination(const CAbstractFrameConversion& conversion, const CAbstractFramePtr& destination)
{
    if (!destination || conversion.GetDest().mOperation != kFrameOpModeAssign)
        return kAFResultIncongruentParameters;
    if (!As<Destination>(destination))
        return kNoxResultInvalidPointer;
    return 0;
}

bool TraitsMatch(const CAbstractFrameConversion& conversion)
{
    return conversion.GetSource().mSpec.GetTraits().Matches(conversion.GetDest().mSpec.GetTraits(),
                                                            CImageMatchRule{7, 7, 0});
}

class StContext {
public:
    explicit StContext(CAbstractFrameDevice* device) : mHolder{device, false} { LockFrameDeviceContext(mHolder); }
    ~StContext() { UnlockFrameDeviceContext(mHolder); }
    StContext(const StContext&) = delete;
    StContext& operator=(const StContext&) = delete;

private:
    CAbstractFrameDeviceContextHolder mHolder;
};

CUresult CopyDeviceToDevice(CCudaFrameDevice& device, CUdeviceptr destination, CUdeviceptr source, size_t bytes)
{
    CCudaEntryPoint::Function function = device.Choose(kCuda_cuMemcpyDtoD);
    if (!function)
        return CUDA_ERROR_UNKNOWN;
    if (device.IsV2Form(kCuda_cuMemcpyDtoD, function))
        return reinterpret_cast<PFN_cuMemcpyDtoD>(function)(destination, source, bytes);
    if (destination > 0xFFFFFFFFu || source > 0xFFFFFFFFu || bytes > 0xFFFFFFFFu)
        return CUDA_ERROR_INVALID_VALUE;
    return reinterpret_cast<PFN_cuMemcpyDtoD_v1>(function)(static_cast<CUdeviceptr_v1>(destination),
                                                           static_cast<CUdeviceptr_v1>(source),
                                                           static_cast<unsigned int>(bytes));
}

}  // namespace

MemoryToCudaBlit::MemoryToCudaBlit(const CAbstractFrameConversionNodeArgs& args,
                                   const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult MemoryToCudaBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                   CAbstractFramePtr& destination, unsigned) const
{
    CMemoryBufferFrame* cpu = As<CMemoryBufferFrame>(source);
    if (!cpu)
        return kNoxResultInvalidPointer;
    const CAbstractFrameConversion& conversion = GetConversion();
    if (const AFResult hr = CheckDestination<CCudaFrame>(conversion, destination); hr != 0)
        return hr;
    CCudaFrame* cuda = As<CCudaFrame>(destination);
    if (!TraitsMatch(conversion) || !cpu->GetBufferSpec().mPlanes[0])
        return Report(kNoxResultInvalidPointer, state, 2217);
    CCudaFrameDevicePtr device = cuda->GetCudaDevice();
    if (!device)
        return Report(kNoxResultInvalidPointer, state, 2217);
    const CCudaOnDeviceSpec& spec = cuda->GetOnDeviceSpec();
    StContext context(device.get());
    const int planes = GetPlaneCount(spec.mBufferSpec.mFormat.mPixelFormat);
    for (int plane = 0; plane < planes; ++plane)
        if (const CUresult result = CopyHostPlaneToCuda(*device, cpu->GetBufferSpec(), spec, plane); result != 0)
            return Report(CudaResultToAFResult(static_cast<unsigned>(result)), state, 2258);
    return 0;
}

CudaToMemoryBlit::CudaToMemoryBlit(const CAbstractFrameConversionNodeArgs& args,
                                   const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult CudaToMemoryBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                   CAbstractFramePtr& destination, unsigned) const
{
    CCudaFrame* cuda = As<CCudaFrame>(source);
    if (!cuda)
        return kNoxResultInvalidPointer;
    const CAbstractFrameConversion& conversion = GetConversion();
    if (const AFResult hr = CheckDestination<CMemoryBufferFrame>(conversion, destination); hr != 0)
        return hr;
    CMemoryBufferFrame* cpu = As<CMemoryBufferFrame>(destination);
    if (!TraitsMatch(conversion) || !cpu->GetBufferSpec().mPlanes[0])
        return Report(kNoxResultInvalidPointer, state, 2283);
    CCudaFrameDevicePtr device = cuda->GetCudaDevice();
    if (!device)
        return Report(kNoxResultInvalidPointer, state, 2283);
    const CCudaOnDeviceSpec& spec = cuda->GetOnDeviceSpec();
    StContext context(device.get());
    const int planes = GetPlaneCount(spec.mBufferSpec.mFormat.mPixelFormat);
    for (int plane = 0; plane < planes; ++plane)
        if (const CUresult result = CopyCudaPlaneToHost(*device, spec, cpu->GetBufferSpec(), plane); result != 0)
            return Report(CudaResultToAFResult(static_cast<unsigned>(result)), state, 2324);
    return 0;
}

CudaToCudaBlit::CudaToCudaBlit(const CAbstractFrameConversionNodeArgs& args,
                               const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult CudaToCudaBlit::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                 CAbstractFramePtr& destination, unsigned) const
{
    CCudaFrame* from = As<CCudaFrame>(source);
    if (!from)
        return kNoxResultInvalidPointer;
    const CAbstractFrameConversion& conversion = GetConversion();
    if (const AFResult hr = CheckDestination<CCudaFrame>(conversion, destination); hr != 0)
        return hr;
    CCudaFrame* to = As<CCudaFrame>(destination);
    if (!TraitsMatch(conversion))
        return Report(kNoxResultInvalidPointer, state, 2349);
    CCudaFrameDevicePtr device = from->GetCudaDevice();
    const CCudaOnDeviceSpec& source_ = from->GetOnDeviceSpec();
    const CCudaOnDeviceSpec& dest = to->GetOnDeviceSpec();
    if (!device)
        return Report(kNoxResultInvalidPointer, state, 2349);
    StContext context(device.get());
    const CImageBufferSpec& sourceSpec = source_.mBufferSpec;
    const int32_t format = sourceSpec.mFormat.mPixelFormat;
    const int planes = GetPlaneCount(format);
    for (int plane = 0; plane < planes; ++plane) {
        const int64_t s = cudablit::PlaneRowBytes(sourceSpec, plane);
        const int64_t d = cudablit::PlaneRowBytes(dest.mBufferSpec, plane);
        // The picture's rows of the plane, but never more than either plane
        // holds: damaged traits would otherwise read past the source's plane
        // or write past the destination's.
        const int64_t rows = std::min({int64_t{sourceSpec.GetEffectiveHeight()} >> GetVerticalShift(format, plane),
                                       cudablit::PlaneRows(sourceSpec, plane),
                                       cudablit::PlaneRows(dest.mBufferSpec, plane)});
        CUdeviceptr fromRow = reinterpret_cast<CUdeviceptr>(source_.mBufferSpec.mPlanes[plane]);
        CUdeviceptr toRow = reinterpret_cast<CUdeviceptr>(dest.mBufferSpec.mPlanes[plane]);
        CUresult result = CUDA_SUCCESS;
        if (s == d) {
            result = CopyDeviceToDevice(*device, toRow, fromRow, static_cast<size_t>(rows * s));
        } else {
            const size_t bytes = static_cast<size_t>(std::min(s, d));
            for (int64_t row = 0; row < rows && result == CUDA_SUCCESS; ++row) {
                result = CopyDeviceToDevice(*device, toRow, fromRow, bytes);
                toRow += static_cast<CUdeviceptr>(d);
                fromRow += static_cast<CUdeviceptr>(s);
            }
        }
        if (result != CUDA_SUCCESS)
            return Report(CudaResultToAFResult(static_cast<unsigned>(result)), state, 2383);
    }
    return 0;
}
