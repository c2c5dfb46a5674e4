#pragma once

#include "platform/mainconcept/UCCColorspace.h"

#include <cstdint>

// Fills layout for a picture of width by height in fourCC. A FourCC outside
// the table, or a size its sampling or width granularity does not allow,
// leaves the record all zero.
void FillUCCFrameLayout(UCCFrameLayout* layout, uint32_t width, uint32_t height, uint32_t fourCC);
