/*
 * Wraps one CUDA context as a frame device and sends the driver calls of the frames through it. A
 * constructor creates the context or adopts a given one, then leaves it off the thread's context
 * stack; DoLockContext pushes it and DoUnlockContext pops it around later work. The memory, copy,
 * array and texture methods ask Choose for the plain or the "_v2" driver function and adapt their
 * arguments to its signature. MemAllocPitch and MemFree refuse a thread that does not hold the
 * context. Frames and the kernel module are made here too, with null as the sign of failure.
 */
#include "portable-core/frames/cuda/CCudaFrameDevice.h"

#include <cstdio>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CCudaModule.h"
#include "portable-core/frames/cuda/CudaKernelModuleText.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/logging/SafeNewChecked.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCudaFrameDevice, const CCountedPtr<CCudaAdapterID>&> sConstructor1;
const TRegisteredConstructor<CCudaFrameDevice, CCountedPtr<CCudaAdapterID>&> sConstructor1b;
const TRegisteredConstructor<CCudaFrameDevice, const CCountedPtr<CCudaAdapterID>&, CUctx_st*> sConstructor2;
const TRegisteredDynCast<CCudaFrameDevice> sDynCast;

// One million nanoseconds, that is one millisecond; both constructors pass it to the base class.
constexpr int64_t kRetireIntervalNs = 1000000;
// Returned for refusals decided in this code: compute capability below 3, sizes of zero or less, a
// zero pointer, or a context this thread does not hold.
constexpr CUresult kBadArguments = 215;

constexpr const char* kLockOrigin = "virtual AFResult CCudaFrameDevice::DoLockContext(bool)";
constexpr const char* kUnlockOrigin = "virtual AFResult CCudaFrameDevice::DoUnlockContext()";

// Evaluated for the base class, ahead of the member initialisers, so a null adapter throws here
// before adapter->GetLibrary() would dereference it.
const CRelayLoggerPtr& LoggerOf(const CCountedPtr<CCudaAdapterID>& adapter)
{
    if (!adapter)
        NoxThrowResult(kNoxResultInvalidPointer);
    return adapter->GetLogger();
}

// Callers pass failure codes only and count on not coming back: the constructors use mLibrary
// right after the check that throws for a missing one.
void ThrowCuda(CUresult code)
{
    NoxThrowIfFailed(CudaResultToAFResult(static_cast<unsigned int>(code)));
}

}  // namespace

CCudaFrameDevice::CCudaFrameDevice(const CCountedPtr<CCudaAdapterID>& adapter)
    : CAbstractFrameDevice(LoggerOf(adapter), kRetireIntervalNs), mAdapter(adapter), mLibrary(adapter->GetLibrary())
{
    const int ordinal = mAdapter->GetDeviceOrdinal();
    if (ordinal < 0 || !mLibrary)
        ThrowCuda(CUDA_ERROR_NO_DEVICE);
    const CCudaLibrary& cuda = *mLibrary;
    // The count is asked from the driver again here, and ordinals start at 0, so with one device
    // only ordinal 0 passes.
    int count = 0;
    CUresult result = cuda.Get<PFN_cuDeviceGetCount>(kCuda_cuDeviceGetCount)(&count);
    if (result != CUDA_SUCCESS)
        ThrowCuda(result);
    if (ordinal >= count)
        ThrowCuda(CUDA_ERROR_INVALID_DEVICE);
    result = cuda.Get<PFN_cuDeviceGet>(kCuda_cuDeviceGet)(&mDevice, ordinal);
    if (result != CUDA_SUCCESS)
        ThrowCuda(result);
    int major = 0;
    int minor = 0;
    result = cuda.Get<PFN_cuDeviceComputeCapability>(kCuda_cuDeviceComputeCapability)(&major, &minor, mDevice);
    if (result != CUDA_SUCCESS)
        ThrowCuda(result);
    if (major < 3)
        ThrowCuda(kBadArguments);
    // Host memory must be mappable into the device for the host-mapped frames.
    result = cuda.Get<PFN_cuCtxCreate>(kCuda_cuCtxCreate)(&mContext, CU_CTX_MAP_HOST, mDevice);
    if (result != CUDA_SUCCESS)
        ThrowCuda(result);
    // Needs mContext set, because the API version is asked of the context.
    ReadNameAndVersion();
    // cuCtxCreate leaves the new context current on the calling thread. Popping it gives the
    // thread its former context back and leaves this one free for DoLockContext to push on
    // whichever thread needs it.
    CUcontext popped = nullptr;
    cuda.Get<PFN_cuCtxPopCurrent>(kCuda_cuCtxPopCurrent)(&popped);
}

CCudaFrameDevice::CCudaFrameDevice(const CCountedPtr<CCudaAdapterID>& adapter, CUctx_st* context)
    : CAbstractFrameDevice(LoggerOf(adapter), kRetireIntervalNs), mAdapter(adapter), mLibrary(adapter->GetLibrary())
{
    if (!mLibrary)
        ThrowCuda(CUDA_ERROR_NO_DEVICE);
    const CCudaLibrary& cuda = *mLibrary;
    // cuCtxGetDevice reports the device of the current context, so the given context has to be
    // pushed before the device can be learned.
    CUresult result = cuda.Get<PFN_cuCtxPushCurrent>(kCuda_cuCtxPushCurrent)(context);
    if (result != CUDA_SUCCESS)
        ThrowCuda(result);
    // From here on the context is on the caller's stack, so each failure must pop it before
    // throwing, or the thread would go on with the wrong context current.
    auto popAndThrow = [&](CUresult code) {
        CUcontext popped = nullptr;
        cuda.Get<PFN_cuCtxPopCurrent>(kCuda_cuCtxPopCurrent)(&popped);
        ThrowCuda(code);
    };
    result = cuda.Get<PFN_cuCtxGetDevice>(kCuda_cuCtxGetDevice)(&mDevice);
    if (result != CUDA_SUCCESS)
        popAndThrow(result);
    int major = 0;
    int minor = 0;
    result = cuda.Get<PFN_cuDeviceComputeCapability>(kCuda_cuDeviceComputeCapability)(&major, &minor, mDevice);
    if (result != CUDA_SUCCESS)
        popAndThrow(result);
    if (major <= 2)
        popAndThrow(kBadArguments);
    // Set only once the device has passed its checks. From then on the destructor destroys this
    // context just as it does one made by the other constructor.
    mContext = context;
    ReadNameAndVersion();
    CUcontext popped = nullptr;
    cuda.Get<PFN_cuCtxPopCurrent>(kCuda_cuCtxPopCurrent)(&popped);
}

CCudaFrameDevice::~CCudaFrameDevice()
{
    // Modules live in the context, so they go before it.
    ReleaseAllModules();
    // The destroy function comes out of the library, so the library reference is dropped only
    // after this call.
    if (mContext && mLibrary)
        mLibrary->Get<PFN_cuCtxDestroy>(kCuda_cuCtxDestroy)(mContext);
    mLibrary.reset();
    mAdapter.reset();
}

// Both values are optional: a driver without one of these functions, or a call that fails, does
// not stop construction. Expects mDevice and mContext to be set.
void CCudaFrameDevice::ReadNameAndVersion()
{
    const CCudaLibrary& cuda = *mLibrary;
    mDeviceName[0] = 0;
    if (auto getName = cuda.Get<PFN_cuDeviceGetName>(kCuda_cuDeviceGetName)) {
        // The driver gets 255 as the length and the last byte is set to zero afterwards, so the
        // name ends even if it fills the buffer. A failed call leaves an empty name.
        if (getName(mDeviceName, 255, mDevice) != CUDA_SUCCESS)
            mDeviceName[0] = 0;
        mDeviceName[255] = 0;
    }
    if (auto getVersion = cuda.Get<PFN_cuCtxGetApiVersion>(kCuda_cuCtxGetApiVersion)) {
        unsigned int version = 0;
        // On failure mAPIVersion keeps its earlier value, and Choose then decides by that one.
        if (getVersion(mContext, &version) == CUDA_SUCCESS)
            mAPIVersion = version;
    }
}

CAbstractFrameType CCudaFrameDevice::GetType()
{
    return kFrameTypeCuda;
}

CCountedPtr<CAbstractAdapterID> CCudaFrameDevice::GetAdapterID()
{
    return CCountedPtr<CAbstractAdapterID>(mAdapter);
}

// The raw context handle; the device goes on owning it, so a caller must not destroy it.
void* CCudaFrameDevice::GetAPISpecificID()
{
    return mContext;
}

// Falls back to the device's own logger when there is no library.
const CRelayLoggerPtr& CCudaFrameDevice::GetLibraryLogger()
{
    return mLibrary ? mLibrary->GetLogger() : GetLogger();
}

// The caller sees only null on failure; the code itself goes to NoxCheckSafeNew together with the
// device's logger. The frame's constructor allocates device memory, so running out of it also ends
// here.
CAbstractFramePtr CCudaFrameDevice::MakeFrame(const CAbstractFrameSpec& spec)
{
    CCountedPtr<CCudaFrame> frame;
    const int32_t code =
        NoxCheckSafeNew(GetLogger(), SafeNew(frame, this, spec), "SafeNew(this, spec)", 967,
                        "virtual CAbstractFramePtr CCudaFrameDevice::MakeFrame(const CAbstractFrameSpec &)");
    return code == 0 ? CAbstractFramePtr(frame) : nullptr;
}

// Works like MakeFrame, but the frame takes both its spec and its device from the store.
CAbstractFramePtr CCudaFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    CCountedPtr<CCudaFrame> frame;
    const int32_t code =
        NoxCheckSafeNew(GetLogger(), SafeNew(frame, store), "SafeNew(store)", 972,
                        "virtual CAbstractFramePtr CCudaFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr &)");
    return code == 0 ? CAbstractFramePtr(frame) : nullptr;
}

void CCudaFrameDevice::Print(CLogText& text)
{
    text.Append("[");
    PrintCudaFields(text);
    text.Append("]");
}

// Adds to the base fields text such as " CudaDevice:0 APIVersion:3020", without the brackets that
// Print puts around it.
void CCudaFrameDevice::PrintCudaFields(CLogText& text)
{
    PrintFields(text);
    text.AppendFormat(64, " CudaDevice:%d", mDevice);
    text.AppendFormat(64, " APIVersion:%u", mAPIVersion);
}

// Takes the base class's lock first and pushes the context second, so only the thread that owns
// the lock touches the context. It does not nest: a thread that already holds the context gets
// kNoxResultUnexpected. A lock the base class could not take is returned as its code, with nothing
// pushed.
AFResult CCudaFrameDevice::DoLockContext(bool tryOnly)
{
    if (IsContextHeldByThisThread())
        return kNoxResultUnexpected;
    const AFResult locked = CAbstractFrameDevice::DoLockContext(tryOnly);
    if (locked != 0)
        return locked;
    const CUresult result = mLibrary->Get<PFN_cuCtxPushCurrent>(kCuda_cuCtxPushCurrent)(mContext);
    if (result != CUDA_SUCCESS) {
        RelayLoggerPrintf(GetLogger(), kLockOrigin, 5, "Cuda error %d pushing context %p.", result,
                          static_cast<void*>(mContext));
        // The lock was already taken, so it is given back; otherwise a failed push would keep
        // other threads out for good.
        CAbstractFrameDevice::DoUnlockContext();
        return CudaResultToAFResult(static_cast<unsigned int>(result));
    }
    // Recorded only after the push succeeded, because the memory methods take a held context to
    // mean that it is current on this thread.
    mHolder.store(std::this_thread::get_id());
    return 0;
}

// Undoes DoLockContext in reverse order and must run on the thread that locked. A failed pop, or a
// pop that yields another context, is logged but does not stop the release, so the lock is not
// left held. The result is that of the base class's unlock.
AFResult CCudaFrameDevice::DoUnlockContext()
{
    if (!IsContextHeldByThisThread())
        return kNoxResultUnexpected;
    CUcontext popped = nullptr;
    const CUresult result = mLibrary->Get<PFN_cuCtxPopCurrent>(kCuda_cuCtxPopCurrent)(&popped);
    if (result != CUDA_SUCCESS)
        RelayLoggerPrintf(GetLogger(), kUnlockOrigin, 5, "Cuda error %d popping context %p.", result,
                          static_cast<void*>(mContext));
    else if (popped != mContext)
        RelayLoggerPrintf(GetLogger(), kUnlockOrigin, 5, "Cuda context stack error! Popped context %p, but was trying to pop %p!",
                          static_cast<void*>(popped), static_cast<void*>(mContext));
    // Cleared while the lock is still held. After the unlock another thread could already have
    // stored its own id, and this line would wipe it out.
    mHolder.store(std::thread::id());
    return CAbstractFrameDevice::DoUnlockContext();
}

// Picks the driver function that suits the context's API version. With both forms present and a
// version of 3020, a context reporting 3010 gets the plain form and one reporting 3020 gets "_v2".
// With one form present that one is returned whatever the version, and with neither the result is
// null. Callers must compare the result with entry_v2 before casting, since the two forms differ
// in their parameter types.
CCudaEntryPoint::Function CCudaFrameDevice::Choose(ECudaEntryPoint index) const
{
    const CCudaEntryPoint& point = mLibrary->GetEntryPoint(index);
    if (point.entry && point.entry_v2)
        return mAPIVersion < static_cast<unsigned int>(point.version) ? point.entry : point.entry_v2;
    return point.entry ? point.entry : point.entry_v2;
}

// Allocates rows of widthBytes each and reports the distance between rows in pitchOut. Note the
// order: rows come first here, while the driver takes the width first. Both outputs are cleared
// before the checks, so a refused call leaves zeros. The context must be held by the calling
// thread.
CUresult CCudaFrameDevice::MemAllocPitch(CUdeviceptr* out, size_t* pitchOut, int rows, int widthBytes)
{
    *out = 0;
    *pitchOut = 0;
    if (rows <= 0 || widthBytes <= 0 || !IsContextHeldByThisThread())
        return kBadArguments;
    const CCudaEntryPoint& pitched = mLibrary->GetEntryPoint(kCuda_cuMemAllocPitch);
    if (CCudaEntryPoint::Function function = Choose(kCuda_cuMemAllocPitch)) {
        if (function == pitched.entry_v2)
            return reinterpret_cast<PFN_cuMemAllocPitch>(function)(out, pitchOut, static_cast<size_t>(widthBytes),
                                                                 static_cast<size_t>(rows), 16);
        // The plain form writes a 32-bit address and pitch, so it gets locals of that size, which
        // are widened into the outputs only on success.
        CUdeviceptr_v1 address = 0;
        unsigned int pitch = 0;
        const CUresult result = reinterpret_cast<PFN_cuMemAllocPitch_v1>(function)(
            &address, &pitch, static_cast<unsigned int>(widthBytes), static_cast<unsigned int>(rows), 16);
        if (result == CUDA_SUCCESS) {
            *out = address;
            *pitchOut = pitch;
        }
        return result;
    }
    // Without a pitched allocator the block is allocated flat, with a pitch worked out here.
    if (CCudaEntryPoint::Function function = Choose(kCuda_cuMemAlloc)) {
        // Rounds the row up to a multiple of 256: 1920 bytes give (1920 + 255) / 256 = 8, so the
        // pitch is 2048, and 1080 rows take 2211840 bytes. A width of 2048 stays as it is.
        // Multiplying as size_t keeps large pictures from overflowing an int.
        const size_t pitch = (static_cast<size_t>(widthBytes) + 255) / 256 * 256;
        const size_t bytes = pitch * static_cast<size_t>(rows);
        CUresult result;
        if (function == mLibrary->GetEntryPoint(kCuda_cuMemAlloc).entry_v2) {
            result = reinterpret_cast<PFN_cuMemAlloc>(function)(out, bytes);
        } else {
            CUdeviceptr_v1 address = 0;
            // The plain form takes a 32-bit byte count. A larger total, such as a pitch of 65536
            // times 65536 rows, is refused, since the cast would cut it down to 0.
            result = bytes > 0xFFFFFFFFu ? CUDA_ERROR_INVALID_VALUE
                                         : reinterpret_cast<PFN_cuMemAlloc_v1>(function)(
                                               &address, static_cast<unsigned int>(bytes));
            if (result == CUDA_SUCCESS)
                *out = address;
        }
        if (result == CUDA_SUCCESS)
            *pitchOut = pitch;
        return result;
    }
    return CUDA_ERROR_UNKNOWN;
}

// Counterpart of MemAllocPitch for both of its ways of allocating. A zero pointer is an error
// here, not a silent success, so callers must skip planes that were never allocated.
CUresult CCudaFrameDevice::MemFree(CUdeviceptr pointer)
{
    if (pointer == 0 || !IsContextHeldByThisThread())
        return kBadArguments;
    CCudaEntryPoint::Function function = Choose(kCuda_cuMemFree);
    if (!function)
        return CUDA_ERROR_UNKNOWN;
    if (function == mLibrary->GetEntryPoint(kCuda_cuMemFree).entry_v2)
        return reinterpret_cast<PFN_cuMemFree>(function)(pointer);
    // An address beyond 32 bits cannot be passed to the plain form; cutting it short would name
    // other memory.
    if (pointer > 0xFFFFFFFFu)
        return CUDA_ERROR_INVALID_VALUE;
    return reinterpret_cast<PFN_cuMemFree_v1>(function)(static_cast<CUdeviceptr_v1>(pointer));
}

// Copies one plane between host memory, device memory and arrays in either direction. The extent
// is read from the source description alone; the destination's widthInBytes and height are not
// used. The driver needs the context current on the calling thread, and that is left to the
// caller.
CUresult CCudaFrameDevice::Memcpy2D(const CCudaPlaneCopyDesc& source, const CCudaPlaneCopyDesc& destination)
{
    CCudaEntryPoint::Function function = Choose(kCuda_cuMemcpy2D);
    if (!function)
        return CUDA_ERROR_UNKNOWN;
    if (function == mLibrary->GetEntryPoint(kCuda_cuMemcpy2D).entry_v2) {
        CUDA_MEMCPY2D copy{};
        // Host, device and array are all copied over; memoryType tells the driver which of them to
        // read.
        copy.srcXInBytes = source.xInBytes;
        copy.srcY = source.y;
        copy.srcMemoryType = static_cast<CUmemorytype>(source.memoryType);
        copy.srcHost = source.host;
        copy.srcDevice = source.device;
        copy.srcArray = source.array;
        copy.srcPitch = source.pitch;
        copy.dstXInBytes = destination.xInBytes;
        copy.dstY = destination.y;
        copy.dstMemoryType = static_cast<CUmemorytype>(destination.memoryType);
        copy.dstHost = destination.host;
        copy.dstDevice = destination.device;
        copy.dstArray = destination.array;
        copy.dstPitch = destination.pitch;
        copy.WidthInBytes = source.widthInBytes;
        copy.Height = source.height;
        return reinterpret_cast<PFN_cuMemcpy2D>(function)(&copy);
    }
    // The legacy layout holds 32-bit sizes and addresses only.
    auto fits = [](uint64_t value) { return value <= 0xFFFFFFFFu; };
    // Each number must fit before it is narrowed: a device address of 0x100000000 would become 0.
    // The device fields are tested even when memoryType names another kind of memory, so fields
    // not in use should stay small. Host pointers and arrays keep their full width and need no
    // test.
    if (!fits(source.xInBytes) || !fits(source.y) || !fits(source.device) || !fits(source.pitch) ||
        !fits(destination.xInBytes) || !fits(destination.y) || !fits(destination.device) ||
        !fits(destination.pitch) || !fits(source.widthInBytes) || !fits(source.height))
        return CUDA_ERROR_INVALID_VALUE;
    CUDA_MEMCPY2D_v1 copy{};
    copy.srcXInBytes = static_cast<unsigned int>(source.xInBytes);
    copy.srcY = static_cast<unsigned int>(source.y);
    copy.srcMemoryType = static_cast<CUmemorytype>(source.memoryType);
    copy.srcHost = source.host;
    copy.srcDevice = static_cast<CUdeviceptr_v1>(source.device);
    copy.srcArray = source.array;
    copy.srcPitch = static_cast<unsigned int>(source.pitch);
    copy.dstXInBytes = static_cast<unsigned int>(destination.xInBytes);
    copy.dstY = static_cast<unsigned int>(destination.y);
    copy.dstMemoryType = static_cast<CUmemorytype>(destination.memoryType);
    copy.dstHost = destination.host;
    copy.dstDevice = static_cast<CUdeviceptr_v1>(destination.device);
    copy.dstArray = destination.array;
    copy.dstPitch = static_cast<unsigned int>(destination.pitch);
    copy.WidthInBytes = static_cast<unsigned int>(source.widthInBytes);
    copy.Height = static_cast<unsigned int>(source.height);
    return reinterpret_cast<PFN_cuMemcpy2D_v1>(function)(&copy);
}

// Reads a 2D descriptor in the form the driver offers and widens it to the 3D layout, with depth
// and flags set to 0. The output is written only on success.
CUresult CCudaFrameDevice::ArrayGetDescriptor(CUDA_ARRAY3D_DESCRIPTOR* out, CUarray array)
{
    CCudaEntryPoint::Function function = Choose(kCuda_cuArrayGetDescriptor);
    if (!function)
        return CUDA_ERROR_UNKNOWN;
    CUDA_ARRAY3D_DESCRIPTOR widened{};
    if (function == mLibrary->GetEntryPoint(kCuda_cuArrayGetDescriptor).entry_v2) {
        CUDA_ARRAY_DESCRIPTOR descriptor{};
        const CUresult result = reinterpret_cast<PFN_cuArrayGetDescriptor>(function)(&descriptor, array);
        if (result != CUDA_SUCCESS)
            return result;
        widened = {descriptor.Width, descriptor.Height, 0, descriptor.Format, descriptor.NumChannels, 0};
    } else {
        CUDA_ARRAY_DESCRIPTOR_v1 descriptor{};
        const CUresult result = reinterpret_cast<PFN_cuArrayGetDescriptor_v1>(function)(&descriptor, array);
        if (result != CUDA_SUCCESS)
            return result;
        widened = {descriptor.Width, descriptor.Height, 0, descriptor.Format, descriptor.NumChannels, 0};
    }
    *out = widened;
    return CUDA_SUCCESS;
}

// Binds pitched device memory to a texture reference as a 2D picture. Width and height count
// elements, each made of numChannels values of the given format, while pitch is in bytes.
CUresult CCudaFrameDevice::TexRefSetAddress2D(CUtexref texture, int width, int height, CUarray_format format,
                                              unsigned numChannels, CUdeviceptr address, size_t pitch)
{
    CCudaEntryPoint::Function function = Choose(kCuda_cuTexRefSetAddress2D);
    if (!function)
        return CUDA_ERROR_UNKNOWN;
    if (function == mLibrary->GetEntryPoint(kCuda_cuTexRefSetAddress2D).entry_v2) {
        const CUDA_ARRAY_DESCRIPTOR descriptor{static_cast<size_t>(width), static_cast<size_t>(height), format,
                                               numChannels};
        return reinterpret_cast<PFN_cuTexRefSetAddress2D>(function)(texture, &descriptor, address, pitch);
    }
    // Only the address and the pitch can exceed 32 bits here, as width and height arrive as int.
    if (address > 0xFFFFFFFFu || pitch > 0xFFFFFFFFu)
        return CUDA_ERROR_INVALID_VALUE;
    const CUDA_ARRAY_DESCRIPTOR_v1 descriptor{static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                                              format, numChannels};
    return reinterpret_cast<PFN_cuTexRefSetAddress2D_v1>(function)(texture, &descriptor,
                                                                  static_cast<CUdeviceptr_v1>(address),
                                                                  static_cast<unsigned int>(pitch));
}

// Knows a single module, the one called kCudaKernelModuleName. Missing parameters or another name
// give null without a log line, while a module that is known but cannot be made is logged with its
// code and name before null is returned.
CAbstractFrameDeviceModulePtr CCudaFrameDevice::AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                                       unsigned)
{
    if (!pars || !pars->GetName().Equals(kCudaKernelModuleName))
        return nullptr;
    CCountedPtr<CCudaModule> module;
    const int32_t code = SafeNew(module, pars, this, static_cast<const char* const*>(kCudaKernelModuleText), 32);
    if (code == 0)
        return CAbstractFrameDeviceModulePtr(module);
    RelayLoggerPrintf(GetLogger(),
                      "virtual CAbstractFrameDeviceModulePtr CCudaFrameDevice::AttemptToMakeNewModule(const "
                      "CAbstractFrameDeviceModuleParsPtr &, unsigned int)",
                      5, "Error %d (%s) making Cuda module %s", code, NoxGetResultName(code), pars->GetName().GetText());
    return nullptr;
}
