#pragma once

#include "engine/devices/KTAVDevice.h"
#include "engine/devices/KTAVDeviceDescriptor.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <string>
#include <vector>

// The USB provider of capture sources: the USB devices that the capabilities
// database supports and knows, as device records (path
// "usb://<vendor>/<product>/<location>") and as sources of type 11, usage 1.
// Both lists are static; no instance is made in the system.
class KTAVDevicePropertiesUSB : public KTAVDevice {
public:
    KTAVDevicePropertiesUSB(const std::string& name, const KVCMap* properties, const KTAVUnitPtr& owner);
    // Deinitialises a device still initialised.
    ~KTAVDevicePropertiesUSB() override;

    // Ok; stores Paused, children untouched.
    KTAVResult Init() override;
    // Stores Uninitialized, then the filter's Deinit.
    void Deinit() override;

    static std::vector<KTAVDeviceDescriptor> EnumerateDevices();
    static std::vector<KTAVSourceDescriptor> GetSourceDescriptors();
    // "usb://" + vendor + "/" + product + "/" + location, in decimal.
    static std::string MakeDevicePath(uint16_t vendorID, uint16_t productID, uint32_t locationID);
};
