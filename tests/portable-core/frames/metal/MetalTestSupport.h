/*
 * Prepares the process-wide state that the Metal tests run on, and builds adapters and devices
 * over it. A ScopedMetalEnvironment registers simple shader functions, points the resources
 * variable at a temporary folder and installs the device list; its destructor restores the
 * variable and the default devices. The Make functions name a GPU by registry ID and are meant to
 * be called while an environment with that ID is alive. Two environments should not overlap, since
 * the end of one takes the device list away from the other.
 */
#pragma once

// Helpers of the Metal frame tests: software-GPU devices and a shader bundle
// set up for one test and put back afterwards, and adapters, libraries and
// devices on them.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/metal/MTLSoftwareGPUDeviceSpec.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/frames/metal/CMetalLibrary.h"

namespace metaltest {

inline constexpr uint64_t kGPU1 = 0x1000;
inline constexpr uint64_t kGPU2 = 0x2000;

// The functions every manifest of these tests offers: the blit vertex
// function, and the fragment and kernel families by prefix.
inline const std::vector<std::string> kDefaultManifest = {"UMVBlit_Vertex", "UMVBlit_*", "UMVConvert_*"};

inline void RegisterTestShaders()
{
    auto& registry = MTLShaderFunctionRegistry::GetInstance();
    registry.RegisterVertex("UMVBlit_Vertex", [](const MTLVertexStageIn&, MTLVertexStageOut&) {});
    registry.RegisterFragment("UMVBlit_*", [](const MTLFragmentStageIn&, float color[4]) { color[0] = 1; });
    registry.RegisterKernel("UMVConvert_*", [](const MTLKernelStageIn&) {});
}

// Two devices by default (kGPU1, kGPU2) and a main bundle whose resources
// hold a "default.metallib" with the given lines (none: no library file).
class ScopedMetalEnvironment {
public:
    explicit ScopedMetalEnvironment(std::optional<std::vector<std::string>> manifest = kDefaultManifest,
                                    std::vector<MTLSoftwareGPUDeviceSpec> devices = {
                                        {"Intel(R) UHD Graphics 630", kGPU1, false, "", true, true},
                                        {"AMD Radeon Pro 5500M", kGPU2, true, "", true, true}})
    {
        RegisterTestShaders();
        // getenv returns a pointer that a later setenv may invalidate, so the old value is copied
        // before it is replaced.
        const char* previous = getenv(kResourcesVariable);
        if (previous)
            mPrevious = previous;
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/metal-bundle-XXXXXX";
        mFolder = mkdtemp(pattern);
        // No manifest leaves the folder without a library file, while an empty vector still writes
        // the header line.
        if (manifest) {
            std::ofstream file(mFolder + "/default.metallib");
            file << "metallib-manifest 1\n";
            for (const std::string& line : *manifest)
                file << line << "\n";
        }
        setenv(kResourcesVariable, mFolder.c_str(), 1);
        MTLSoftwareGPUTesting::SetDevices(devices);
    }
    ~ScopedMetalEnvironment()
    {
        MTLSoftwareGPUTesting::FailNthTexture(0);
        MTLSoftwareGPUTesting::UseDefaultDevices();
        // An unset variable and one set to an empty string are different states, so the optional
        // decides between restoring and removing.
        if (mPrevious)
            setenv(kResourcesVariable, mPrevious->c_str(), 1);
        else
            unsetenv(kResourcesVariable);
        // With an error_code, remove_all reports a file system failure here instead of throwing,
        // which would end the program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    // A copy would remove the folder and restore the variable a second time.
    ScopedMetalEnvironment(const ScopedMetalEnvironment&) = delete;
    ScopedMetalEnvironment& operator=(const ScopedMetalEnvironment&) = delete;

private:
    static constexpr const char* kResourcesVariable = "PONTARO_MAIN_BUNDLE_RESOURCES";
    std::string mFolder;
    std::optional<std::string> mPrevious;
};

// Manufacturer and name are the same for every adapter made here, so only the registry ID tells
// two of them apart.
inline CCoreVideoAdapterIDPtr MakeAdapter(uint64_t registryID, const CRelayLoggerPtr& logger = nullptr)
{
    const CCoreVideoLibraryPtr library(new CCoreVideoLibrary(logger));
    return CCoreVideoAdapterIDPtr(
        new CCoreVideoAdapterID(kGPUManufacturerIntel, "Test GPU", library, registryID, logger));
}

inline CMetalFrameDevicePtr MakeMetalDevice(uint64_t registryID = kGPU1, const CRelayLoggerPtr& logger = nullptr)
{
    const CMetalLibraryPtr library(new CMetalLibrary(logger));
    return CMetalFrameDevicePtr(new CMetalFrameDevice(library, MakeAdapter(registryID, logger)));
}

// The adapter goes in through the CoreVideo device alone; the Metal library is created without
// naming a GPU.
inline CMetalCoreVideoAliasingDevicePtr MakeAliasingDevice(uint64_t registryID = kGPU1,
                                                           const CRelayLoggerPtr& logger = nullptr)
{
    const CCoreVideoAdapterIDPtr adapter = MakeAdapter(registryID, logger);
    const CCountedPtr<CCoreVideoFrameDevice> coreVideo(new CCoreVideoFrameDevice(adapter));
    const CMetalLibraryPtr library(new CMetalLibrary(logger));
    return CMetalCoreVideoAliasingDevicePtr(new CMetalCoreVideoAliasingDevice(library, coreVideo, nullptr));
}

// The code a constructor throws; 0 when it throws none.
template <class Make>
int32_t ThrownCode(Make make)
{
    // Only an int is caught; an exception of another type passes through to the test.
    try {
        make();
    } catch (int code) {
        return code;
    }
    return 0;
}

}  // namespace metaltest
