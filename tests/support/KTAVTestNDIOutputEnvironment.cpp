/*
 * Apply redirects the home folders and the NDI runtime path through environment variables, then
 * prepares the runtime, application names and GPU devices.
 */
#include "tests/support/KTAVTestNDIOutputEnvironment.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include <stdlib.h>

KTAVTestNDIOutputEnvironment::KTAVTestNDIOutputEnvironment(const std::string& prefix,
                                                           const std::string& runtimeFolder)
    : mHome(prefix), mRuntimeFolder(runtimeFolder), mRuntime(runtimeFolder)
{
}

void KTAVTestNDIOutputEnvironment::Apply()
{
    // The final 1 makes setenv replace a value that is already present.
    setenv("HOME", mHome.Path("home").c_str(), 1);
    setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
    setenv("NDI_RUNTIME_DIR_V3", mRuntimeFolder.c_str(), 1);
    // Removed so that a value inherited from the calling shell cannot affect the test.
    unsetenv("PONTARO_NDI_SIM_OUTPUT");
    mRuntime.Reset();
    // Follows Reset so that the receiver count is set on the freshly reset runtime.
    mRuntime.SetReceivers(1);
    SetApplicationNames("pontaro", "Pontaro", "Pontaro");
    MTLSoftwareGPUTesting::UseDefaultDevices();
}
