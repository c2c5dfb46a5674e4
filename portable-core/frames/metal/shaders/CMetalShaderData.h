#pragma once

#include <cstdint>

// The record every conversion shader receives, laid out as the shading
// language lays it out (304 bytes).
struct CMetalShaderData {
    // Column c holds M[0][c] .. M[3][c] of the plane's colour matrix.
    float colourMatrix[16];
    float minimum[4];
    float maximum[4];
    // x, y, width, height in the output plane's texels.
    int32_t planeRect[4];
    // Per listed source plane: three columns of T, each padded to four floats.
    float sourceTransform[4][12];
};
static_assert(sizeof(CMetalShaderData) == 304);
