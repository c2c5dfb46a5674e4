#pragma once

#include <cstdint>

// The record of the receiver status functions (KX200_RxStatus.h), which
// nothing in the system calls: a video and an audio state with their
// countdowns, the detected timing and the flags the steps keep.
struct KX200_RxStatusParent {
    int32_t flag = 0;
};

struct KX200_RxStatusRecord {
    // Its flag is cleared while the video state is 7.
    KX200_RxStatusParent* parent = nullptr;
    int32_t value0 = 0;
    int32_t value1 = 0;
    // 1 waiting for sync, 2 software reset, 6 detecting the mode, 7 video on.
    int32_t videoState = 0;
    // 1 audio requested, 3 waiting for ready, 4 audio on.
    int32_t audioState = 0;
    uint16_t resetCountdown = 0;
    uint16_t audioCountdown = 0;
    uint16_t audioRepeatCount = 0;
    int32_t audioFlag = 0;
    // Bits 8-9 hold the 2-bit mode.
    uint16_t modeWord = 0x4000;
    uint8_t group[8] = {0, 0, 0, 0, 0, 0, 75, 0};
    uint8_t audioRetryCount = 0;
    uint8_t sampleRateCode = 14;
    int32_t flag1 = 0;
    int32_t flag2 = 0;
    int32_t audioPresent = 0;
    // Bit 4: a 1920-wide or 1280 x 720 format; bits 0-1: the output path.
    uint8_t formatFlags = 0;
    uint8_t flagByte = 0;
    uint16_t fields[4] = {};
    uint8_t audioStatus[3] = {};
    uint16_t activeWidth = 0;
    uint16_t activeHeight = 0;
    // Line length in pixels and lines per frame.
    uint16_t totalWidth = 0;
    uint16_t totalHeight = 0;
    int32_t timingTag = 0;
    uint8_t clockFactor = 0;
    uint8_t cleared[8] = {};
    uint8_t spareByte = 0;
    // Bit 0: the timing was cleared; the estimate reads it as interlaced.
    uint8_t timingFlags = 0;
    uint8_t pollCounter = 0;
    bool boolean = false;
    int32_t valueAfterBoolean = 1;
    int32_t lastValue = 0;
};
