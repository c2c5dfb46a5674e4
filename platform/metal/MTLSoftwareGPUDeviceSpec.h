#pragma once

#include <cstdint>
#include <string>

// One device of the software GPU's configuration.
struct MTLSoftwareGPUDeviceSpec {
    std::string name;
    uint64_t registryID = 0;
    bool removable = false;
    // The registry entry's "MetalPluginName"; empty leaves the property out.
    std::string pluginName;
    // Whether the device has a registry entry at all.
    bool registered = true;
    // Whether the device answers "registryID"; without it callers fall back
    // to its name.
    bool hasRegistryID = true;
};
