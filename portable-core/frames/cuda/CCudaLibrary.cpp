#include "portable-core/frames/cuda/CCudaLibrary.h"

#include <cstdlib>
#include <string>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/frames/cuda/CudaResults785.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCudaLibrary, const CCountedPtr<CRelayLogger>&, unsigned int, int> sConstructor3;
const TRegisteredConstructor<CCudaLibrary, const CCountedPtr<CRelayLogger>&> sConstructor1;
const TRegisteredDynCast<CCudaLibrary> sDynCast;

constexpr const char* kCompleteOrigin =
    "int CCudaLibrary::CompleteLoading(const CRelayLoggerPtr &, unsigned int, int, int *)";
constexpr const char* kCountOrigin = "int CCudaLibrary::GetDeviceCount() const";

constexpr int kDefaultClientVersion = 4000;
constexpr int kV2Version = 3020;

struct EntryPointName {
    const char* name;
    bool hasV2;
    int minimumDriver;
};

constexpr EntryPointName kEntryPointNames[] = {
#define PONTARO_CUDA_ENTRY_NAME(name, v2, driver) {#name, (v2) != 0, (driver)},
    PONTARO_CUDA_ENTRY_POINTS(PONTARO_CUDA_ENTRY_NAME)
#undef PONTARO_CUDA_ENTRY_NAME
};

// Throws unless result exceptions are disabled.
void ThrowCudaFailure(CUresult code)
{
    if (!NoxAreResultExceptionsDisabled())
        NoxThrowIfFailed(CudaResultToAFResult(static_cast<unsigned int>(code)));
}

}  // namespace

const char* CCudaLibrary::GetDriverPath()
{
    const char* named = std::getenv(kDriverPathVariable);
    return named && *named ? named : kDefaultDriverPath;
}

CCudaLibrary::CCudaLibrary(const CRelayLoggerPtr& logger, unsigned int flags, int clientVersion)
    : CAbstractFrameLibrary(GetDriverPath(), true, false, logger)
{
    mClientVersion = CompleteLoading(logger, flags, clientVersion, &mDriverVersion);
    FillEntryPoints();
}

CCudaLibrary::CCudaLibrary(const CRelayLoggerPtr& logger) : CCudaLibrary(logger, 0, 0) {}

CCudaLibrary::~CCudaLibrary() = default;

bool CCudaLibrary::SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    return type == kFrameTypeCuda &&
           (subtype == kFrameSubtypeDefault || subtype == kFrameSubtypeCudaD3D9Aliased ||
            subtype == kFrameSubtypeCudaD3D11Aliased || subtype == kFrameSubtypeCudaHostMapAliased);
}

int CCudaLibrary::CompleteLoading(const CRelayLoggerPtr& logger, unsigned int flags, int clientVersion,
                                  int* driverVersion)
{
    const int client = clientVersion > 0 ? clientVersion : kDefaultClientVersion;
    *driverVersion = 0;
    auto init = reinterpret_cast<PFN_cuInit>(FindFunction("cuInit", false));
    CUresult result = init(flags);
    if (result != CUDA_SUCCESS) {
        RelayLoggerPrintf(logger, kCompleteOrigin, 4, "Cuda error %d (%s) initializing library.", result,
                          CudaResultNameText(static_cast<unsigned int>(result)));
        ThrowCudaFailure(result);
        return 0;
    }
    *driverVersion = 1000;
    auto getVersion = reinterpret_cast<PFN_cuDriverGetVersion>(FindFunction("cuDriverGetVersion", true));
    if (getVersion) {
        result = getVersion(driverVersion);
        if (result != CUDA_SUCCESS) {
            RelayLoggerPrintf(logger, kCompleteOrigin, 4, "Cuda error %d (%s) getting driver version.", result,
                              CudaResultNameText(static_cast<unsigned int>(result)));
            ThrowCudaFailure(result);
            return 0;
        }
    }
    RelayLoggerPrintf(logger, kCompleteOrigin, 3,
                      "Cuda library successfully initialized, client version = %d, driver version = %d.", client,
                      *driverVersion);
    return client;
}

void CCudaLibrary::FillEntryPoints()
{
    for (int index = 0; index < kCudaEntryPointCount; ++index) {
        const EntryPointName& named = kEntryPointNames[index];
        CCudaEntryPoint& point = mEntryPoints[index];
        if (!named.hasV2) {
            const bool apiVersion = index == kCuda_cuCtxGetApiVersion;
            point.version = apiVersion ? 2000 : 0;
            const int minimumClient = apiVersion ? 2000 : 0;
            if (mDriverVersion >= named.minimumDriver && mClientVersion >= minimumClient)
                point.entry = FindFunction(named.name, apiVersion);
            continue;
        }
        point.version = kV2Version;
        if (mDriverVersion < named.minimumDriver)
            continue;
        // The frame device pads rows itself when the driver has no pitched
        // allocation, so that one may be missing.
        const bool optional = index == kCuda_cuMemAllocPitch;
        if (mClientVersion < kV2Version) {
            point.entry = FindFunction(named.name, optional);
            continue;
        }
        point.entry_v2 = FindFunction((std::string(named.name) + "_v2").c_str(), true);
        point.entry = FindFunction(named.name, point.entry_v2 != nullptr || optional);
    }
}

int CCudaLibrary::GetDeviceCount() const
{
    int count = 0;
    const CUresult result = Get<PFN_cuDeviceGetCount>(kCuda_cuDeviceGetCount)(&count);
    if (result != CUDA_SUCCESS) {
        RelayLoggerPrintf(GetLogger(), kCountOrigin, 5, "Cuda error %d (%s) obtaining device count.", result,
                          CudaResultNameText(static_cast<unsigned int>(result)));
        return 0;
    }
    return count;
}

bool CCudaLibrary::IsDeviceCapable(int ordinal) const
{
    int major = 0;
    int minor = 0;
    if (Get<PFN_cuDeviceComputeCapability>(kCuda_cuDeviceComputeCapability)(&major, &minor, ordinal) != CUDA_SUCCESS)
        return false;
    return major * 16 + minor > 47;
}
