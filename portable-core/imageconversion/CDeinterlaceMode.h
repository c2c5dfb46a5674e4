#pragma once

#include <cstdint>

// How a picture is to be deinterlaced, for SD and for HD pictures.
struct CDeinterlaceMode {
    enum Mode : int32_t {
        kNowhere = 1,
        kDropFieldMode = 2,
        kAdaptive = 3,
        kEverywhere = 4,
        kWeave = 5,
    };

    Mode mSDMode = kNowhere;
    Mode mHDMode = kNowhere;

    CDeinterlaceMode() = default;
    // The two legacy thresholds are not stored; only 0.005 and 0.98 are
    // supported, anything else is logged.
    CDeinterlaceMode(const Mode& sdMode, const Mode& hdMode, const double& threshold1 = 0.005,
                     const double& threshold2 = 0.98);

    // Accept only 0.005 and 0.98 respectively; they change nothing.
    void SetThreshhold1(const double& threshold);
    void SetThreshhold2(const double& threshold);

    bool operator==(const CDeinterlaceMode& other) const = default;
};
