#pragma once

#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"

#include <cstdint>

// Picture order counts of the pictures of one stream in decoding order
// (types 0, 1 and 2), with the state the standard carries from the previous
// picture and the previous reference picture, and the reset after memory
// management operation 5.
class CH2HostPoc {
public:
    struct Counts {
        int32_t top = 0;
        int32_t bottom = 0;
        // Of the picture: a frame's smaller count, or the field's own.
        int32_t Picture(const H2HostSliceHeader& h) const
        {
            if (!h.field_pic_flag)
                return top < bottom ? top : bottom;
            return h.bottom_field_flag ? bottom : top;
        }
    };

    // The counts of the picture whose first slice header is h.
    Counts Compute(const H2HostSps& sps, const H2HostSliceHeader& h);
    // After the picture: carries its state to the next one; mmco5 when one of
    // its markings was operation 5. Returns the picture's counts as later
    // pictures see them (reduced after operation 5).
    Counts Finish(const H2HostSliceHeader& h, bool mmco5);

private:
    // Carried state.
    int32_t mPrevMsb = 0;
    int32_t mPrevLsb = 0;
    int32_t mPrevFrameNumOffset = 0;
    uint32_t mPrevFrameNum = 0;
    // Of the picture being decoded.
    int32_t mMsb = 0;
    int32_t mFrameNumOffset = 0;
    Counts mCounts;
    uint32_t mType = 0;
};
