#pragma once

#include <cstdint>

// One row of the analog timing tables.
struct HdmiRxTiming {
    int32_t setupA;  // 0:3
    int32_t setupB;  // 0:5
    int32_t setupC;  // 0:6
    int32_t setupD;  // 0:7 for TV timings
    int32_t setupE;  // 0:30
    int32_t setupF;  // 0:31
    int32_t totalPixels;
    int32_t totalLines;
    int32_t horizontalStart;
    int32_t verticalStart;
    int32_t activeWidth;
    int32_t activeHeight;
    int32_t frameRate;
    // Bit 0 vertical sync positive, bit 1 horizontal sync positive.
    int32_t syncPolarity;
    int32_t lineFrequency;  // 10 Hz units
    int32_t verticalSyncWidth;
    int32_t pixelClockKHz;
    int32_t horizontalSyncWidth;  // 0:7 for PC timings
    int32_t interlaced;
};

// The searched rows of the TV (component) table; its spare row belongs to
// each chip context.
inline constexpr int kHdmiRxTvTimingCount = 25;
extern const HdmiRxTiming HdmiRxTvTimings[kHdmiRxTvTimingCount];
// The start value of a context's spare rows.
inline constexpr HdmiRxTiming kHdmiRxSpareTiming = {232, 56, 48, 96, 0, 0, 0, 0, 0, 0,
                                                    0,   0,  0,  0,  0, 0, 0, 0, 0};

// The rows of the PC table; the context's spare row is searched after them
// as index kHdmiRxPcTimingCount.
inline constexpr int kHdmiRxPcTimingCount = 321;
extern const HdmiRxTiming HdmiRxPcTimings[kHdmiRxPcTimingCount];
