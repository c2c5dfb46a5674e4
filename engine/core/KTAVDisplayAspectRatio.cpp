#include "engine/core/KTAVDisplayAspectRatio.h"

#include <limits>
#include <numeric>

namespace {

struct SizeRatio {
    int32_t idc, width, height, numerator, denominator;
};

// Broadcast sizes whose nominal display shape is known whatever the sample aspect says.
constexpr SizeRatio kNominal[] = {
    {1, 1280, 720, 16, 9}, {1, 1920, 1080, 16, 9}, {11, 640, 480, 16, 9}, {4, 720, 576, 16, 9},
    {5, 720, 480, 16, 9},  {1, 640, 480, 4, 3},    {2, 720, 576, 4, 3},   {3, 720, 480, 4, 3},
};

// Sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr int32_t kSampleAspect[16][2] = {
    {1, 1},   {12, 11}, {10, 11}, {16, 11},  {40, 33}, {24, 11}, {20, 11}, {32, 11},
    {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1},
};

bool FitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

} // namespace

void KTAVGetDisplayAspectRatio(int32_t aspectRatioIdc, int32_t sampleAspectWidth, int32_t sampleAspectHeight,
                               int32_t pictureWidth, int32_t pictureHeight, int32_t& displayNumerator,
                               int32_t& displayDenominator)
{
    for (const SizeRatio& entry : kNominal) {
        if (entry.idc == aspectRatioIdc && entry.width == pictureWidth && entry.height == pictureHeight) {
            displayNumerator = entry.numerator;
            displayDenominator = entry.denominator;
            return;
        }
    }

    int64_t sarWidth, sarHeight;
    if (aspectRatioIdc >= 1 && aspectRatioIdc <= 16) {
        sarWidth = kSampleAspect[aspectRatioIdc - 1][0];
        sarHeight = kSampleAspect[aspectRatioIdc - 1][1];
    } else if (aspectRatioIdc == 255) {
        sarWidth = sampleAspectWidth;
        sarHeight = sampleAspectHeight;
    } else {
        displayNumerator = 16;
        displayDenominator = 9;
        return;
    }

    // Stream values are untrusted: products beyond 32 bits are reduced, and a
    // ratio that still does not fit gets the fallback shape.
    int64_t numerator = int64_t{pictureWidth} * sarWidth;
    int64_t denominator = int64_t{pictureHeight} * sarHeight;
    if (!FitsInt32(numerator) || !FitsInt32(denominator)) {
        int64_t divisor = std::gcd(numerator, denominator);
        if (divisor > 1) {
            numerator /= divisor;
            denominator /= divisor;
        }
        if (!FitsInt32(numerator) || !FitsInt32(denominator)) {
            numerator = 16;
            denominator = 9;
        }
    }
    displayNumerator = static_cast<int32_t>(numerator);
    displayDenominator = static_cast<int32_t>(denominator);
}
