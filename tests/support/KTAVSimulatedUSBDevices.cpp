#include "tests/support/KTAVSimulatedUSBDevices.h"

#include "engine/core/KTAVConstantsDeviceModels.h"

namespace KTAVSimulatedUSBDevices {

IOUSBSimulatedDeviceSpec Product118(uint32_t locationID, const std::string& serial)
{
    IOUSBSimulatedDeviceSpec spec;
    spec.vendorID = kKTAVMakerUSBVendorID;
    spec.productID = 0x0076;
    spec.releaseNumber = 0x0210;
    spec.locationID = locationID;
    spec.name = kKTAVDeviceModelOspreyPro;
    spec.speed = 3;
    spec.serialNumber = serial;
    IOUSBSimulatedConfigurationSpec configuration;
    configuration.value = 1;
    configuration.interfaces = {{0, 0, 2}, {1, 0, 1}};
    spec.configurations = {configuration};
    return spec;
}

IOUSBSimulatedDeviceSpec Other(uint16_t vendorID, uint16_t productID, uint32_t locationID, const std::string& name)
{
    IOUSBSimulatedDeviceSpec spec;
    spec.vendorID = vendorID;
    spec.productID = productID;
    spec.locationID = locationID;
    spec.name = name;
    spec.speed = 2;
    IOUSBSimulatedConfigurationSpec configuration;
    configuration.value = 1;
    configuration.interfaces = {{0, 0, 1}};
    spec.configurations = {configuration};
    return spec;
}

} // namespace KTAVSimulatedUSBDevices
