#pragma once

#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"

// The picture's margins inside the allocation of plane 0: the overscan
// insets, the alignment padding counted into right and bottom, less what a
// decoder trimmed symmetrically (16-pixel steps, 32 horizontally when the
// geometry halves the width), scaled by the geometry's halving.
CImageRect GetAlignedPlaneRect(const CImageTraits& traits);
void GetAlignedPlaneRect(CImageRect& out, const CImageTraits& traits);
