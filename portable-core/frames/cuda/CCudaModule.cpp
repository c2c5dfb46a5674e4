#include "portable-core/frames/cuda/CCudaModule.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CudaLaunchTesting.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCudaModule, const CAbstractFrameDeviceModuleParsPtr&, CCudaFrameDevice*,
                             const char* const*, int>
    sConstructor;
const TRegisteredDynCast<CCudaModule> sDynCast;

constexpr const char* kConstructOrigin =
    "CCudaModule::CCudaModule(const CAbstractFrameDeviceModuleParsPtr &, CCudaFrameDevice *, const char *const *, "
    "int)";
constexpr const char* kLaunchOrigin =
    "virtual AFResult CCudaModule::Launch2DKernel(const char *, int, int, int, int, const CCudaParList &, CUstream, "
    "bool, unsigned int)";

// 10 s of 5 ms polls: a kernel that has not finished by then is given up.
constexpr int kDefaultPollLimit = 2000;
std::atomic<int> sPollLimit{kDefaultPollLimit};

// The device's context held for a scope, released on every path.
class StContext {
public:
    explicit StContext(CAbstractFrameDevice* device) : mHolder{device, false} { LockFrameDeviceContext(mHolder); }
    ~StContext() { UnlockFrameDeviceContext(mHolder); }
    StContext(const StContext&) = delete;
    StContext& operator=(const StContext&) = delete;

private:
    CAbstractFrameDeviceContextHolder mHolder;
};

void* SizeValue(int bytes)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(bytes));
}

int SizeOf(void* value)
{
    const uintptr_t size = reinterpret_cast<uintptr_t>(value);
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

}  // namespace

void SetCudaLaunchPollLimitForTesting(int polls)
{
    sPollLimit.store(polls > 0 ? polls : kDefaultPollLimit);
}

CCudaModule::CCudaModule(const CAbstractFrameDeviceModuleParsPtr& pars, CCudaFrameDevice* device,
                         const char* const* sourcePieces, int maxRegisters)
    : CAbstractFrameDeviceModule(device, pars)
{
    if (!device || !sourcePieces || !sourcePieces[0])
        NoxThrowResult(kNoxResultInvalidPointer);
    mLibrary = device->GetLibrary();
    mAPIVersion = device->GetAPIVersion();
    if (!mLibrary)
        NoxThrowResult(kNoxResultInvalidPointer);
    const char* name = pars ? pars->GetName().GetText() : "";

    CUjit_option options[5] = {CU_JIT_INFO_LOG_BUFFER_SIZE_BYTES, CU_JIT_INFO_LOG_BUFFER,
                               CU_JIT_ERROR_LOG_BUFFER_SIZE_BYTES, CU_JIT_ERROR_LOG_BUFFER, CU_JIT_MAX_REGISTERS};
    void* values[5] = {SizeValue(kLogBytes), mInfoLog.data(), SizeValue(kLogBytes), mErrorLog.data(),
                       SizeValue(maxRegisters)};

    CUresult result = CUDA_ERROR_UNKNOWN;
    {
        StContext context(device);
        std::string joined;
        const char* text = sourcePieces[0];
        if (sourcePieces[1]) {
            for (const char* const* piece = sourcePieces; *piece; ++piece)
                joined += *piece;
            text = joined.c_str();
        }
        if (auto load = mLibrary->Get<PFN_cuModuleLoadDataEx>(kCuda_cuModuleLoadDataEx))
            result = load(&mModule, text, 5, options, values);
        const CRelayLoggerPtr& logger = GetLogger();
        if (result != CUDA_SUCCESS)
            RelayLoggerPrintf(logger, kConstructOrigin, 5, "Cuda error %d while compiling %s", result, name);
        // The driver has put the byte counts it wrote in place of the sizes.
        const int errorBytes = SizeOf(values[2]);
        if (errorBytes >= 1 && errorBytes <= kLogBytes - 1) {
            mErrorLog[static_cast<size_t>(errorBytes)] = 0;
            RelayLoggerPrintf(logger, kConstructOrigin, 5, "Error message from Cuda compiler for %s: %s", name,
                              mErrorLog.data());
        }
        const int infoBytes = SizeOf(values[0]);
        if (infoBytes >= 1 && infoBytes <= kLogBytes - 1) {
            mInfoLog[static_cast<size_t>(infoBytes)] = 0;
            RelayLoggerPrintf(logger, kConstructOrigin, 3, "Info message from Cuda compiler for %s: %s", name,
                              mInfoLog.data());
        }
    }
    if (result != CUDA_SUCCESS) {
        mModule = nullptr;
        NoxThrowIfFailed(CudaResultToAFResult(static_cast<unsigned int>(result)));
    }
}

CCudaModule::~CCudaModule()
{
    if (mModule && mLibrary)
        if (auto unload = mLibrary->Get<PFN_cuModuleUnload>(kCuda_cuModuleUnload))
            unload(mModule);
}

AFResult CCudaModule::Launch2DKernel(const char* kernelName, int width, int height, int blockWidth, int blockHeight,
                                     const CCudaParList& pars, CUstream stream, bool noWait,
                                     unsigned int sharedMemBytes)
{
    // A block without threads would divide by zero below, and a negative
    // size would make a grid of billions of blocks.
    if (!kernelName || blockWidth <= 0 || blockHeight <= 0 || width < 0 || height < 0)
        return kNoxResultInvalidArgument;
    const int gridWidth = (width + blockWidth - 1) / blockWidth;
    const int gridHeight = (height + blockHeight - 1) / blockHeight;
    CCountedPtr<CAbstractFrameDevice> device = GetDevice();
    StContext context(device.get());
    const CRelayLoggerPtr& logger = GetLogger();

    CUfunction function = nullptr;
    CUresult result = CUDA_ERROR_UNKNOWN;
    if (auto lookup = mLibrary->Get<PFN_cuModuleGetFunction>(kCuda_cuModuleGetFunction))
        result = lookup(&function, mModule, kernelName);
    if (result != CUDA_SUCCESS) {
        RelayLoggerPrintf(logger, kLaunchOrigin, 5, "Cuda error %d while looking up function %s.", result, kernelName);
        return CudaResultToAFResult(static_cast<unsigned int>(result));
    }
    result = CUDA_ERROR_UNKNOWN;
    if (auto launch = mLibrary->Get<PFN_cuLaunchKernel>(kCuda_cuLaunchKernel))
        result = launch(function, static_cast<unsigned>(gridWidth), static_cast<unsigned>(gridHeight), 1,
                        static_cast<unsigned>(blockWidth), static_cast<unsigned>(blockHeight), 1, sharedMemBytes,
                        stream, pars.GetParams(), nullptr);
    if (result != CUDA_SUCCESS) {
        RelayLoggerPrintf(logger, kLaunchOrigin, 5, "Cuda upfront error %d running function %s.", result, kernelName);
        return CudaResultToAFResult(static_cast<unsigned int>(result));
    }
    auto query = mLibrary->Get<PFN_cuStreamQuery>(kCuda_cuStreamQuery);
    result = query ? query(stream) : CUDA_ERROR_UNKNOWN;
    // A kernel still running after the limit is reported as timed out rather
    // than waited for without end.
    const int limit = sPollLimit.load();
    for (int polls = 0; result == CUDA_ERROR_NOT_READY && !noWait; ++polls) {
        if (polls >= limit) {
            result = CUDA_ERROR_LAUNCH_TIMEOUT;
            break;
        }
        usleep(5000);
        result = query(stream);
    }
    if (result == CUDA_SUCCESS || (result == CUDA_ERROR_NOT_READY && noWait))
        return 0;
    RelayLoggerPrintf(logger, kLaunchOrigin, 5, "Cuda completion error %d running function %s.", result, kernelName);
    return CudaResultToAFResult(static_cast<unsigned int>(result));
}
