#pragma once

#include <cstdint>

// The signal at a simulated board's receiver input. The receiver's
// measurement registers follow it: lock, line and frame periods, total
// lines, pixels per line, active width and area, sync type and polarity,
// HDMI or DVI, infoframe colour space and VIC.
struct IOUSBSimulatedReceiverInput {
    // Digital (HDMI or DVI) or analog (component or PC).
    bool digital = true;
    bool hdmi = true;
    // Per field for interlaced signals.
    int32_t activeWidth = 1920;
    int32_t activeLines = 1080;
    int32_t totalPixels = 2200;
    int32_t totalLines = 1125;
    int32_t pixelClockKHz = 148500;
    bool interlaced = false;
    // The frame period count; 0 derives it from the clock and totals.
    int32_t framePeriodCount = 0;
    // Analog sync: 1 separate, 2 composite, 3 on green.
    int32_t syncType = 1;
    bool horizontalSyncPositive = true;
    bool verticalSyncPositive = true;
    int32_t verticalSyncWidth = 5;
    // Where the active picture starts, for the area measurement.
    int32_t horizontalStart = 192;
    int32_t verticalStart = 41;
    // AVI infoframe: received, colour space (0 RGB, 1 4:2:2, 2 4:4:4), VIC.
    bool infoFrame = true;
    uint8_t colourSpace = 0;
    uint8_t vic = 16;
    // Deep colour code of 2:71 (4 none, 5 30-bit, 6 36-bit, 7 48-bit).
    uint8_t deepColour = 4;
    // Audio channel status byte of 2:155.
    uint8_t channelStatus = 0x20;
};

// The counts the receiver measures for an input: line period
// (1600000 / line frequency in 100 Hz), frame period (1250000 / rate in
// 0.1 Hz).
inline int32_t IOUSBSimulatedLinePeriod(const IOUSBSimulatedReceiverInput& input)
{
    return static_cast<int32_t>(160000000.0 * input.totalPixels / (input.pixelClockKHz * 1000.0));
}

inline int32_t IOUSBSimulatedFramePeriod(const IOUSBSimulatedReceiverInput& input)
{
    if (input.framePeriodCount)
        return input.framePeriodCount;
    return static_cast<int32_t>(125000.0 * input.totalPixels * input.totalLines / (input.pixelClockKHz * 1000.0));
}
