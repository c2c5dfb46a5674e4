#pragma once

// Brightness, contrast and saturation of an image, as the colour
// adjustment matrix takes them.
struct QVColorAdjustment {
    double mBrightness = 0;
    double mContrast = 0;
    double mSaturation = 0;
};
