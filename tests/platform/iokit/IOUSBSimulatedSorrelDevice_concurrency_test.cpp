// The simulated Sorrel capture device: what the bus presents by default,
// and the isochronous stream it sends at the selected bandwidth.

#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

namespace {

constexpr uint16_t kVendor = 0x3b7c;

TEST(IOUSBSimulatedSorrelDeviceTest, TheBusPresentsTheDeviceUnlessTheEnvironmentSaysNone)
{
    IOUSBTestingReset();
    const char* saved = getenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable);
    const std::string previous = saved ? saved : "";
    setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, "none", 1);
    EXPECT_FALSE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    unsetenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable);
    EXPECT_TRUE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    // Once per process.
    EXPECT_TRUE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    if (saved)
        setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, previous.c_str(), 1);
    IOUSBTestingReset();
}

TEST(IOUSBSimulatedSorrelDeviceTest, TheToneAndThePictureAvoidPacketHeaders)
{
    for (uint64_t n = 0; n < 48000; ++n)
        EXPECT_NE(static_cast<uint16_t>(IOUSBSimulatedSorrelDevice::ToneSample(n)), 0x00FF);
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(0), 0);
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(12), 8000);
    std::vector<uint8_t> line(3840);
    for (uint64_t frame = 0; frame < 240; frame += 17) {
        for (int32_t row : {0, 500, 1079}) {
            IOUSBSimulatedSorrelDevice::DrawLine(frame, row, 1920, 1080, line.data());
            for (size_t i = 0; i < line.size(); i += 4)
                EXPECT_FALSE(line[i] == 0xFF && line[i + 1] == 0x00);
        }
    }
    // The marker moves 8 pixels a frame.
    std::vector<uint8_t> next(3840);
    IOUSBSimulatedSorrelDevice::DrawLine(0, 0, 1920, 1080, line.data());
    IOUSBSimulatedSorrelDevice::DrawLine(1, 0, 1920, 1080, next.data());
    EXPECT_NE(line, next);
    EXPECT_EQ(line[0], 200);
    EXPECT_EQ(next[2 * 8], 200);
    EXPECT_NE(next[0], 200);
}

} // namespace
