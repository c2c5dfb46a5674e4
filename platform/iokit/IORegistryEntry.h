#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "platform/iokit/IORegistryObject.h"

#include <cstdint>
#include <memory>
#include <string>

class IOUSBSimulatedDevice;

// One registry entry: its ID, class, name and properties, and for the
// simulated USB bus the device it stands for (and, for an interface entry,
// the interface's position in the device's configuration).
class IORegistryEntry : public IORegistryObject {
public:
    IORegistryEntry(uint64_t entryID, std::string className, std::string name, CFDictionaryRef properties);
    ~IORegistryEntry() override;

    uint64_t mID = 0;
    std::string mClassName;
    std::string mName;
    // Owned.
    CFMutableDictionaryRef mProperties = nullptr;
    // Order of appearance.
    uint64_t mSequence = 0;
    std::shared_ptr<IOUSBSimulatedDevice> mUSBDevice;
    int mInterfaceIndex = -1;
};
