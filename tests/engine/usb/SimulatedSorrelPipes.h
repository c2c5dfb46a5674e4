/*
 * Plugs a simulated device into the simulated bus for as long as the struct lives and opens its
 * two interfaces. The constructor fills in the profile, plugs it in and looks the device up by the
 * entry ID it got back; the destructor unplugs that same ID.
 */
#pragma once

// A simulated Sorrel device on the bus with its device object and its two
// interfaces (streaming, interrupt), for the transport and reader tests.

#include "platform/iokit/IOUSBDeviceInterface.h"
#include "platform/iokit/IOUSBInterfaceInterface.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "platform/iokit/testing/IOUSBSimulatedTransfersTesting.h"

#include <memory>

struct SimulatedSorrelPipes {
    explicit SimulatedSorrelPipes(uint8_t speed = 3, uint8_t alternate = 1, uint16_t vendorID = 0x1164,
                                  uint16_t productID = 0x7501)
    {
        IOUSBSimulatedDeviceProfile profile;
        profile.vendorID = vendorID;
        profile.productID = productID;
        profile.speed = speed;
        profile.name = "Sorrel";
        IOUSBSimulatedConfigurationProfile configuration;
        configuration.interfaces = {{0, 0, 1}, {1, 0, 1}};
        profile.configurations = {configuration};
        entryID = IOUSBTestingPlug(profile);
        device = IOUSBTestingDevice(entryID);
        deviceInterface = std::make_unique<IOUSBDeviceInterface>(device);
        streaming = std::make_unique<IOUSBInterfaceInterface>(device, 0);
        interrupt = std::make_unique<IOUSBInterfaceInterface>(device, 1);
        streaming->SetAlternateInterface(alternate);
    }
    // Runs before the members are destroyed, so the interfaces and the device object still exist
    // during the unplugging.
    ~SimulatedSorrelPipes() { IOUSBTestingUnplug(entryID); }

    // The reference points into the device, so it must not be used after this struct is gone.
    IOUSBSimulatedTransfers& Pipes() { return device->GetTransfers(); }

    uint64_t entryID = 0;
    // Declared before the interfaces made from it, so it is released after them.
    std::shared_ptr<IOUSBSimulatedDevice> device;
    std::unique_ptr<IOUSBDeviceInterface> deviceInterface;
    std::unique_ptr<IOUSBInterfaceInterface> streaming;
    std::unique_ptr<IOUSBInterfaceInterface> interrupt;
};
