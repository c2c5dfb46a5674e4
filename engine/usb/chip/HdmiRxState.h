#pragma once

#include "engine/usb/chip/HdmiRxTiming.h"
#include "engine/usb/chip/HdmiTxState.h"

#include <cstdint>

// The receiver state of one board: the detected format, the conversion
// blocks last written, the polling's stability fields and the transmitter's
// record. Zeroed when its context is made.
struct HdmiRxState {
    int16_t workingConversion[12] = {};
    int16_t baseConversion[12] = {};
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 0;
    int32_t fractional = 0;
    int32_t interlaced = 0;
    int32_t inputColourSpace = 0;
    int32_t formatApplied = 0;
    uint8_t samplingPhase = 0;
    int32_t audioSampleRate = 0;
    int32_t audioPresent = 0;
    uint16_t matchedRow = 0xFFFF;
    // The measured format and match state of the mode detection: the sync
    // type and interlace bit the match was made for, the match mode, the
    // matched row's vertical sync width, the format's total lines and sync
    // polarity, and its total pixels per line (for a custom PC format, the
    // scaled pixels per line that marks a held custom area).
    int32_t syncType = 0;
    int32_t matchMode = 0;
    int32_t interlaceBit = 0;
    int32_t matchedSyncWidth = 0;
    int32_t totalLines = 0;
    int32_t syncPolarity = 0;
    int32_t pixelsPerLine = 0;
    // Consistent polls of an unclassified PC input (0-10), with the
    // averaged line and frame periods and their sums.
    int32_t averagingCount = 0;
    int32_t averageLinePeriod = 0;
    int32_t averageFramePeriod = 0;
    int32_t linePeriodSum = 0;
    int32_t framePeriodSum = 0;
    // Digital input: the active width last measured.
    int32_t activeWidth = 0;
    HdmiTxState tx;
    uint8_t passThroughMode = 0;
    // Bit 0: request 0xC3 answered; bits 1-3: requests 0xC5, 0xC6, 0xC7 accepted.
    uint8_t capabilityFlags = 0;
    int32_t sdDecoderFlag = 0;
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;
    int32_t lastRate = 0;
    int32_t lastFractional = 0;
    int32_t stabilityCountdown = 0;
    // 0 none, 1 change pending (set by the stream parser), 2 handled.
    uint8_t formatChangeState = 0;
    // The spare rows of the TV and PC timing tables, filled with a custom
    // timing; kept per board so that two devices never share one.
    HdmiRxTiming tvSpareTiming = kHdmiRxSpareTiming;
    HdmiRxTiming pcSpareTiming = kHdmiRxSpareTiming;
};
