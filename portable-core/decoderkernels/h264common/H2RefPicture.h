#pragma once

#include <cstdint>

// The planes of a reference frame, first sample of each; a field of it is
// read through the same planes with the field view's strides.
struct H2RefPicture {
    const uint8_t* mRefPlaneY;
    const uint8_t* mRefPlaneCb;
    const uint8_t* mRefPlaneCr;
};
