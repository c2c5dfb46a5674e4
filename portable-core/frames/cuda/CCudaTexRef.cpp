/*
 * Obtains a driver texture reference in one of three ways and attaches frame memory to it. Driver
 * entries are looked up at each use and may be absent, so each is tested before it is called. The
 * two constructors that call the driver report trouble by throwing, while BindPlane returns a
 * driver code and stops at the first failure, which can leave the reference partly set up.
 */
#include "portable-core/frames/cuda/CCudaTexRef.h"

#include <algorithm>
#include <cstdint>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

void ThrowCuda(CUresult code)
{
    NoxThrowIfFailed(CudaResultToAFResult(static_cast<unsigned int>(code)));
}

// BindPlane treats these formats as one texture over both planes, bound through plane 0.
bool IsSemiPlanar(int32_t format)
{
    return format == 12 || format == 13 || format == 15;
}

}  // namespace

// mOwned stays false, so the destructor leaves the reference to its module; mModule is held
// alongside the handle that came from it.
CCudaTexRef::CCudaTexRef(const CCudaFrameDevicePtr& device, const CCudaModulePtr& module, const char* name)
    : mDevice(device), mModule(module)
{
    if (!mDevice || !mModule)
        NoxThrowResult(kNoxResultInvalidPointer);
    auto lookup = mDevice->GetLibrary()->Get<PFN_cuModuleGetTexRef>(kCuda_cuModuleGetTexRef);
    if (!lookup)
        ThrowCuda(CUDA_ERROR_UNKNOWN);
    if (const CUresult result = lookup(&mTexRef, mModule->GetHandle(), name); result != CUDA_SUCCESS)
        ThrowCuda(result);
}

CCudaTexRef::CCudaTexRef(const CCudaFrameDevicePtr& device) : mDevice(device)
{
    if (!mDevice)
        NoxThrowResult(kNoxResultInvalidPointer);
    auto create = mDevice->GetLibrary()->Get<PFN_cuTexRefCreate>(kCuda_cuTexRefCreate);
    // The destroy entry is required before anything is created, so that no reference is made that
    // the destructor could not release.
    auto destroy = mDevice->GetLibrary()->Get<PFN_cuTexRefDestroy>(kCuda_cuTexRefDestroy);
    if (!create || !destroy)
        ThrowCuda(CUDA_ERROR_UNKNOWN);
    if (const CUresult result = create(&mTexRef); result != CUDA_SUCCESS)
        ThrowCuda(result);
    // Set only after the driver has succeeded, since it alone makes the destructor destroy the
    // handle.
    mOwned = true;
}

// The caller keeps ownership of texref; BindPlane needs a non-null device.
CCudaTexRef::CCudaTexRef(const CCudaFrameDevicePtr& device, CUtexref texref) : mDevice(device), mTexRef(texref) {}

CCudaTexRef::~CCudaTexRef()
{
    if (mOwned && mTexRef && mDevice)
        if (auto destroy = mDevice->GetLibrary()->Get<PFN_cuTexRefDestroy>(kCuda_cuTexRefDestroy))
            destroy(mTexRef);
}

CUresult CCudaTexRef::BindPlane(const CCudaOnDeviceSpec& spec, int plane, bool twoD)
{
    const CCudaLibrary& cuda = *mDevice->GetLibrary();
    auto setArray = cuda.Get<PFN_cuTexRefSetArray>(kCuda_cuTexRefSetArray);
    auto setFormat = cuda.Get<PFN_cuTexRefSetFormat>(kCuda_cuTexRefSetFormat);
    auto setFilter = cuda.Get<PFN_cuTexRefSetFilterMode>(kCuda_cuTexRefSetFilterMode);
    auto setFlags = cuda.Get<PFN_cuTexRefSetFlags>(kCuda_cuTexRefSetFlags);
    CCudaEntryPoint::Function setAddress = mDevice->Choose(kCuda_cuTexRefSetAddress);
    // An array brings its own format, so only the memory path needs the address and format
    // entries.
    if (!setFilter || !setFlags || (spec.mArray ? !setArray : (!setAddress || !setFormat)))
        return CUDA_ERROR_UNKNOWN;

    CUresult result = CUDA_SUCCESS;
    const CImageBufferSpec& buffer = spec.mBufferSpec;
    const int32_t format = buffer.mFormat.mPixelFormat;
    if (spec.mArray) {
        result = setArray(mTexRef, spec.mArray, CU_TRSA_OVERRIDE_FORMAT);
    } else {
        const int p = std::max(plane, 0);
        if (p > 3 || !buffer.mPlanes[p] || (IsSemiPlanar(format) && p > 0))
            return CUDA_ERROR_NOT_MAPPED_AS_POINTER;
        const int elementBytes = GetBytesPerElement(format, p);
        const CUdeviceptr address = reinterpret_cast<CUdeviceptr>(buffer.mPlanes[p]);
        const size_t rowBytes = static_cast<size_t>(buffer.GetPlaneRowBytes(p));
        if (twoD) {
            // Never wider or taller than the rows the plane holds, so a
            // clamped fetch stays inside the frame's memory.
            const int64_t rows = buffer.GetPlaneRowCount(0) + (IsSemiPlanar(format) ? buffer.GetPlaneRowCount(1) : 0);
            // For a semi-planar frame with 1080 and 540 rows and an allocation height of 1088,
            // this is min(2176, 1620) = 1620.
            const int64_t height = std::min<int64_t>(
                static_cast<int64_t>(buffer.GetPlaneAllocHeight(0)) * (IsSemiPlanar(format) ? 2 : 1), rows);
            // Padding can make the allocation width and the row length disagree, so the smaller
            // wins: 1000 elements against 2048 bytes at 4 bytes each gives 512. The max keeps an
            // element size of 0 from dividing by zero.
            const int64_t width = std::min<int64_t>(buffer.GetPlaneAllocWidth(0),
                                                    static_cast<int64_t>(rowBytes) / std::max(elementBytes, 1));
            if (width <= 0 || height <= 0)
                return CUDA_ERROR_INVALID_VALUE;
            // Each element is described as elementBytes channels of 8 bits, so a 4-byte pixel
            // becomes four channels.
            result = mDevice->TexRefSetAddress2D(mTexRef, static_cast<int>(width), static_cast<int>(height),
                                                 CU_AD_FORMAT_UNSIGNED_INT8, static_cast<unsigned>(elementBytes),
                                                 address, rowBytes);
        } else {
            // The linear binding spans plane 0 and what adjoins it for semi-planar formats,
            // otherwise just the rows of plane p.
            const size_t bytes = IsSemiPlanar(format) ? buffer.GetAdjacentAllocationSize(0)
                                                      : rowBytes * static_cast<size_t>(buffer.GetPlaneRowCount(p));
            // The two forms of the entry differ in the width of address and size, so the pointer
            // must be cast to the form that Choose returned.
            if (mDevice->IsV2Form(kCuda_cuTexRefSetAddress, setAddress)) {
                size_t offset = 0;
                result = reinterpret_cast<PFN_cuTexRefSetAddress>(setAddress)(&offset, mTexRef, address, bytes);
            } else {
                unsigned offset = 0;
                // The older form takes 32-bit values; an address of 0x100000000 would be cut to 0,
                // so larger ones are refused.
                result = address > 0xFFFFFFFFu || bytes > 0xFFFFFFFFu
                             ? CUDA_ERROR_INVALID_VALUE
                             : reinterpret_cast<PFN_cuTexRefSetAddress_v1>(setAddress)(
                                   &offset, mTexRef, static_cast<CUdeviceptr_v1>(address),
                                   static_cast<unsigned>(bytes));
            }
            // The 2-D call above already passes format and channel count; the linear one does not,
            // so they are set here.
            if (result == CUDA_SUCCESS)
                result = setFormat(mTexRef, CU_AD_FORMAT_UNSIGNED_INT8, elementBytes);
        }
    }
    if (result != CUDA_SUCCESS)
        return result;
    if ((result = setFilter(mTexRef, CU_TR_FILTER_MODE_LINEAR)) != CUDA_SUCCESS)
        return result;
    return setFlags(mTexRef, CU_TRSF_READ_AS_INTEGER);
}
