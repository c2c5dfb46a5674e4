#pragma once

#include <array>

#include "platform/cuda/cuda.h"
#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "portable-core/frames/cuda/CCudaParList.h"

class CCudaFrameDevice;

// The "BGRAToNV12" kernel module of one CUDA frame device: the embedded PTX
// text compiled by the driver in the device's context, with the compiler's
// messages logged. A module exists only when the load succeeded.
class CCudaModule : public CAbstractFrameDeviceModule {
public:
    static constexpr int kLogBytes = 1024;

    // Throws the driver's code | 0x8BF40000 when the text does not load.
    CCudaModule(const CAbstractFrameDeviceModuleParsPtr& pars, CCudaFrameDevice* device,
                const char* const* sourcePieces, int maxRegisters);
    ~CCudaModule() override;

    // Runs one kernel over a grid covering width x height threads under the
    // device's context lock and, unless noWait, polls the stream every 5 ms
    // until it is done. 0, or the driver's code | 0x8BF40000.
    virtual AFResult Launch2DKernel(const char* kernelName, int width, int height, int blockWidth, int blockHeight,
                                    const CCudaParList& pars, CUstream stream, bool noWait,
                                    unsigned int sharedMemBytes);

    CUmodule GetHandle() const { return mModule; }
    const CCudaLibraryPtr& GetLibrary() const { return mLibrary; }
    unsigned int GetAPIVersion() const { return mAPIVersion; }

private:
    CUmodule mModule = nullptr;
    CCudaLibraryPtr mLibrary;
    std::array<char, kLogBytes> mInfoLog{};
    std::array<char, kLogBytes> mErrorLog{};
    unsigned int mAPIVersion = 0;
};

using CCudaModulePtr = CCountedPtr<CCudaModule>;

// The one module name the CUDA frame device knows.
constexpr const char* kCudaKernelModuleName = "BGRAToNV12";
