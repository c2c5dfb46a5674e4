#pragma once

#include <cstdint>
#include <string>

// The signal of a pipeline's main source as the encoder choice last saw it:
// its object ID, "Device Signal Resolution", "Device Signal Frame Rate" and
// "Video: Is HDR". Without a main source: empty ID, 0 x 0, -1.0, false.
struct KTAVSourceSignalInfo {
    std::string mSourceID;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    double mFrameRate = -1.0;
    bool mIsHDR = false;

    // Field by field; a rate that is not a number equals nothing.
    bool operator==(const KTAVSourceSignalInfo& other) const;
    bool operator!=(const KTAVSourceSignalInfo& other) const { return !(*this == other); }
};
