#pragma once

#include "portable-core/imageconversion/CColorSpec.h"

// The RGB to RGB matrix of a brightness, contrast and saturation adjustment,
// each clamped to [-1, 1] (NaN counts as 0). All zero gives the identity.
CColorSpec::Matrix MakeColorAdjustmentMatrix(double brightness, double contrast, double saturation);

// Inverses by cofactors; a determinant strictly inside (-1e-10, 1e-10) gives
// all zeros. out may be in.
void InvertMatrix4(CColorSpec::Matrix& out, const CColorSpec::Matrix& in);
void InvertMatrix3(double out[9], const double in[9]);
