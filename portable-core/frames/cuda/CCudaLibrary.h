#pragma once

#include <cstdint>

#include "platform/cuda/cuda.h"
#include "portable-core/frames/core/CAbstractFrameLibrary.h"
#include "portable-core/frames/cuda/CCudaEntryPoint.h"
#include "portable-core/frames/cuda/CudaEntryPoints.h"
#include "portable-core/objects/CCountedPtr.h"

// The frame library of the CUDA frames (type 6): opens the CUDA driver at run
// time, initialises it and resolves the table of driver entry points through
// which every CUDA class reaches the driver. The table is fixed once the
// constructor returns, so any thread may read it.
class CCudaLibrary : public CAbstractFrameLibrary {
public:
    // Opens the driver named by PONTARO_CUDA_DRIVER, else kDefaultDriverPath.
    // A driver that cannot be opened throws 0x80070002; a failing cuInit or
    // cuDriverGetVersion throws 0x8BF4xxxx; a missing required entry point
    // throws 0x80070078. A client version of 0 or less means 4000.
    CCudaLibrary(const CRelayLoggerPtr& logger, unsigned int flags, int clientVersion);
    explicit CCudaLibrary(const CRelayLoggerPtr& logger);
    ~CCudaLibrary() override;

    // Type Cuda with subtypes Default, CudaD3D9Aliased, CudaD3D11Aliased and
    // CudaHostMapAliased.
    bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype) override;

    // Initialises the driver; answers the client version, or 0 after a failure.
    int CompleteLoading(const CRelayLoggerPtr& logger, unsigned int flags, int clientVersion, int* driverVersion);

    // The number of devices; a failing count is logged and reads as 0.
    int GetDeviceCount() const;
    // Compute capability 3.0 or higher; false when the driver cannot say.
    bool IsDeviceCapable(int ordinal) const;

    int GetClientVersion() const { return mClientVersion; }
    int GetDriverVersion() const { return mDriverVersion; }
    const CCudaEntryPoint& GetEntryPoint(ECudaEntryPoint index) const { return mEntryPoints[index]; }

    // The function to call for a table entry: "_v2" when present, else plain;
    // null when neither was looked up.
    template <class Function>
    Function Get(ECudaEntryPoint index) const
    {
        return reinterpret_cast<Function>(mEntryPoints[index].Preferred());
    }

    static constexpr const char* kDefaultDriverPath = "/usr/local/cuda/lib/libcuda.so";
    static constexpr const char* kDriverPathVariable = "PONTARO_CUDA_DRIVER";
    // The path the next construction opens.
    static const char* GetDriverPath();

private:
    void FillEntryPoints();

    int32_t mClientVersion = 0;
    int32_t mDriverVersion = 0;
    CCudaEntryPoint mEntryPoints[kCudaEntryPointCount];
};

using CCudaLibraryPtr = CCountedPtr<CCudaLibrary>;
