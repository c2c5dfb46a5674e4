#pragma once

#include <cstdint>

// The display aspect ratio of an H.264 picture from its VUI aspect_ratio_idc,
// the explicit sample aspect (used with idc 255) and the picture size. The
// ratio is left unreduced unless it does not fit 32 bits.
void KTAVGetDisplayAspectRatio(int32_t aspectRatioIdc, int32_t sampleAspectWidth, int32_t sampleAspectHeight,
                               int32_t pictureWidth, int32_t pictureHeight, int32_t& displayNumerator,
                               int32_t& displayDenominator);
