#pragma once

#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <string>

// The surroundings of a test that runs the NDI output into the stand-in NDI
// runtime: a temporary home with its data and config folders, the runtime
// in its folder, the application names and the software GPU's devices. The
// environment variables it sets come back when the object goes.
class KTAVTestNDIOutputEnvironment {
public:
    // prefix names the temporary home; runtimeFolder holds the stand-in runtime.
    KTAVTestNDIOutputEnvironment(const std::string& prefix, const std::string& runtimeFolder);

    // Points the environment at the home and the runtime, resets the runtime
    // to one receiver, and sets the application names and the GPU devices.
    void Apply();

    CTestTemporaryFolder& Home() { return mHome; }
    NDIRuntimeTesting& Runtime() { return mRuntime; }

private:
    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "NDI_RUNTIME_DIR_V3",
                                       "PONTARO_NDI_SIM_OUTPUT"};
    CTestTemporaryFolder mHome;
    std::string mRuntimeFolder;
    NDIRuntimeTesting mRuntime;
};
