/*
 * Holds four picture adjustments, each 0 until set, and compares them as one value.
 */
#pragma once

#include <cstdint>

// The picture adjustments of one capture device.
struct KTAVEnginePictureSettings {
    int64_t mPictureBrightness = 0;
    int64_t mPictureContrast = 0;
    int64_t mPictureSaturation = 0;
    int64_t mPictureHue = 0;

    bool operator==(const KTAVEnginePictureSettings& other) const
    {
        // A new adjustment must be added here too, or records differing only in it would count as
        // equal.
        return mPictureBrightness == other.mPictureBrightness && mPictureContrast == other.mPictureContrast &&
               mPictureSaturation == other.mPictureSaturation && mPictureHue == other.mPictureHue;
    }
    bool operator!=(const KTAVEnginePictureSettings& other) const { return !(*this == other); }
};
