/*
 * Builds profiles of simulated USB devices as plain values, which the caller then owns and may
 * change. Both functions fill in one configuration with value 1; the caller chooses the location
 * ID, and for other devices the vendor, product and name too.
 */
#include "tests/support/KTAVSimulatedUSBDevices.h"

#include "engine/core/KTAVConstantsDeviceModels.h"
#include "engine/core/KTAVMakerVendorIDs.h"

namespace KTAVSimulatedUSBDevices {

IOUSBSimulatedDeviceProfile Product118(uint32_t locationID, const std::string& serial)
{
    IOUSBSimulatedDeviceProfile profile;
    profile.vendorID = kKTAVMakerUSBVendorID;
    // Hexadecimal 0x76 is 7 * 16 + 6 = 118, the number in the function's name.
    profile.productID = 0x0076;
    profile.releaseNumber = 0x0210;
    profile.locationID = locationID;
    profile.name = kKTAVDeviceModelOspreyPro;
    profile.speed = 3;
    profile.serialNumber = serial;
    IOUSBSimulatedConfigurationProfile configuration;
    configuration.value = 1;
    configuration.interfaces = {{0, 0, 2}, {1, 0, 1}};
    profile.configurations = {configuration};
    return profile;
}

IOUSBSimulatedDeviceProfile Other(uint16_t vendorID, uint16_t productID, uint32_t locationID, const std::string& name)
{
    // The release number and serial number are not set here and keep the profile's defaults.
    IOUSBSimulatedDeviceProfile profile;
    profile.vendorID = vendorID;
    profile.productID = productID;
    profile.locationID = locationID;
    profile.name = name;
    profile.speed = 2;
    IOUSBSimulatedConfigurationProfile configuration;
    configuration.value = 1;
    configuration.interfaces = {{0, 0, 1}};
    profile.configurations = {configuration};
    return profile;
}

} // namespace KTAVSimulatedUSBDevices
