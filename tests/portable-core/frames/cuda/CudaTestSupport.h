/*
 * Loads a simulated CUDA driver with dlopen and offers it to tests as a set of function pointers,
 * together with a gtest fixture built on it. The fixture opens the driver first, then sets the
 * environment variable that the code under test reads to find its driver, so both use one file.
 * Before each test the driver is reset and given two devices, and after each test it is reset
 * again. Tests then build a library, an adapter and a device in that order, each handed to the
 * next.
 */
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cuda/testing/CudaSimTesting.h"
#include "portable-core/frames/cuda/CCudaAdapterID.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace cudatest {

// The stand-in driver of one variant folder ("full", "v2only", ...).
inline std::string DriverPath(const char* variant)
{
    // The folder is a macro supplied by the build, so "full" becomes that folder followed by
    // /full/libcudasim.so.
    return std::string(PONTARO_CUDA_DRIVER_FOLDER) + "/" + variant + "/libcudasim.so";
}

// The controls of one loaded stand-in; the library under test opens the same
// file, so both see one driver state.
struct CudaSim {
    void* handle = nullptr;
    CudaSimDefaultConfigFn defaultConfig = nullptr;
    CudaSimConfigureFn configure = nullptr;
    CudaSimResetFn reset = nullptr;
    CudaSimGetCountersFn counters = nullptr;
    CudaSimFailAllocationFn failAllocation = nullptr;
    CudaSimFailRegistrationFn failRegistration = nullptr;
    CudaSimCallCountFn callCount = nullptr;
    CudaSimOwnerDeviceFn ownerDevice = nullptr;
    CudaSimAllocationSizeFn allocationSize = nullptr;
    // Kernel modules, launches and copies.
    CudaSimFailCopyFn failCopy = nullptr;
    CudaSimSetStrictFn setStrict = nullptr;
    CudaSimStickyErrorFn stickyError = nullptr;
    CudaSimSetNotReadyFn setNotReady = nullptr;
    CudaSimSetJitLogsFn setJitLogs = nullptr;
    CudaSimJitOptionsFn jitOptions = nullptr;
    CudaSimLaunchCountFn launchCount = nullptr;
    CudaSimLaunchRecordFn launchRecord = nullptr;

    explicit CudaSim(const char* variant)
    {
        // RTLD_NOW resolves the driver's undefined functions during the load, so an unresolved one
        // fails here and not in the middle of a test.
        handle = dlopen(DriverPath(variant).c_str(), RTLD_NOW);
        // A gtest ASSERT contains a return with a value and can't be used in a constructor, so the
        // failure is recorded by EXPECT and the constructor leaves by itself. The control pointers
        // then stay null and must not be called.
        EXPECT_NE(handle, nullptr) << dlerror();
        if (!handle)
            return;
        // dlsym returns null for a name the variant does not export, so a control can be missing
        // even when the load succeeded.
        defaultConfig = reinterpret_cast<CudaSimDefaultConfigFn>(dlsym(handle, kCudaSimDefaultConfigName));
        configure = reinterpret_cast<CudaSimConfigureFn>(dlsym(handle, kCudaSimConfigureName));
        reset = reinterpret_cast<CudaSimResetFn>(dlsym(handle, kCudaSimResetName));
        counters = reinterpret_cast<CudaSimGetCountersFn>(dlsym(handle, kCudaSimGetCountersName));
        failAllocation = reinterpret_cast<CudaSimFailAllocationFn>(dlsym(handle, kCudaSimFailAllocationName));
        failRegistration = reinterpret_cast<CudaSimFailRegistrationFn>(dlsym(handle, kCudaSimFailRegistrationName));
        callCount = reinterpret_cast<CudaSimCallCountFn>(dlsym(handle, kCudaSimCallCountName));
        ownerDevice = reinterpret_cast<CudaSimOwnerDeviceFn>(dlsym(handle, kCudaSimOwnerDeviceName));
        allocationSize = reinterpret_cast<CudaSimAllocationSizeFn>(dlsym(handle, kCudaSimAllocationSizeName));
        failCopy = reinterpret_cast<CudaSimFailCopyFn>(dlsym(handle, kCudaSimFailCopyName));
        setStrict = reinterpret_cast<CudaSimSetStrictFn>(dlsym(handle, kCudaSimSetStrictName));
        stickyError = reinterpret_cast<CudaSimStickyErrorFn>(dlsym(handle, kCudaSimStickyErrorName));
        setNotReady = reinterpret_cast<CudaSimSetNotReadyFn>(dlsym(handle, kCudaSimSetNotReadyName));
        setJitLogs = reinterpret_cast<CudaSimSetJitLogsFn>(dlsym(handle, kCudaSimSetJitLogsName));
        jitOptions = reinterpret_cast<CudaSimJitOptionsFn>(dlsym(handle, kCudaSimJitOptionsName));
        launchCount = reinterpret_cast<CudaSimLaunchCountFn>(dlsym(handle, kCudaSimLaunchCountName));
        launchRecord = reinterpret_cast<CudaSimLaunchRecordFn>(dlsym(handle, kCudaSimLaunchRecordName));
    }
    // Drops this object's own reference to the driver. If the library under test still has the
    // file open, the driver stays in memory with its state.
    ~CudaSim()
    {
        if (handle)
            dlclose(handle);
    }
    // A copy would close the same handle twice.
    CudaSim(const CudaSim&) = delete;
    CudaSim& operator=(const CudaSim&) = delete;

    // Resets the driver and installs devices of the given compute capability.
    void Setup(int devices, int major = 7, int minor = 5, unsigned int apiVersion = 3020)
    {
        // The defaults are fetched after the reset and only the fields set below are changed, so
        // the other fields keep what the driver supplied.
        reset();
        CudaSimConfig config{};
        defaultConfig(&config);
        config.apiVersion = apiVersion;
        config.deviceCount = devices;
        // The count is not clamped: devices must fit in the config.devices array.
        for (int i = 0; i < devices; ++i) {
            std::snprintf(config.devices[i].name, sizeof config.devices[i].name, "Sim GPU %d", i);
            config.devices[i].major = major;
            config.devices[i].minor = minor;
            // 1ull << 32 is 4294967296 bytes, 4 GiB. The ull suffix is needed because shifting a
            // 32-bit int by 32 is undefined.
            config.devices[i].memoryBytes = 1ull << 32;
        }
        configure(&config);
    }
    CudaSimLaunchRecord Launch(int index) const
    {
        // Starts from zeros, so fields the driver does not write read as zero.
        CudaSimLaunchRecord record{};
        launchRecord(index, &record);
        return record;
    }
    CudaSimCounters Counters() const
    {
        CudaSimCounters out{};
        counters(&out);
        return out;
    }
};

// Points the loader at a variant for the scope.
class ScopedDriverPath {
public:
    // The final 1 overwrites a value that is already set. The destructor removes the variable and
    // does not bring an earlier value back, so scopes must not be nested.
    explicit ScopedDriverPath(const std::string& path) { setenv(CCudaLibrary::kDriverPathVariable, path.c_str(), 1); }
    ~ScopedDriverPath() { unsetenv(CCudaLibrary::kDriverPathVariable); }
};

// A library, adapters and devices over the full stand-in.
class CudaFixture : public ::testing::Test {
protected:
    CudaFixture() : mSim("full"), mPath(DriverPath("full")) {}

    void SetUp() override { mSim.Setup(2); }
    // The driver can stay loaded between tests, so its state is cleared here too.
    void TearDown() override { mSim.reset(); }

    CCudaLibraryPtr MakeLibrary(int clientVersion = 0)
    {
        return CCudaLibraryPtr(new CCudaLibrary(mLogger, 0, clientVersion));
    }
    // Without a library each call makes a new one. Pass the same library to get several devices on
    // one library.
    CCudaFrameDevicePtr MakeDevice(int ordinal, const CCudaLibraryPtr& library = nullptr)
    {
        CCudaLibraryPtr use = library ? library : MakeLibrary();
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "Sim GPU", use, ordinal, mLogger));
        return CCudaFrameDevicePtr(new CCudaFrameDevice(adapter));
    }

    // Members are built in this order and destroyed in reverse, so the driver handle is closed
    // last, after the path and the logger are gone.
    CudaSim mSim;
    ScopedDriverPath mPath;
    CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger};
};

}  // namespace cudatest
