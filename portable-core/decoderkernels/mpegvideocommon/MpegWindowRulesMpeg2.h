#pragma once

// What the MPEG-2 unit's window outputs differ in from the MPEG-1 unit's:
// a bottom field starts one window line down, the half-macroblock crop of
// planar windows moves by eight samples and cuts the first and last
// columns, and filtered 4:2:2 takes line 15 itself as the line below line 15.
struct MpegWindowRulesMpeg2 {
    static constexpr int kSecondFieldLines = 1;
    static constexpr int kPlanarCropSamples = 8;
    static constexpr bool kPlanarCropCutsEnds = true;
    static constexpr int kFilteredLineBelowLast = 15;
};
