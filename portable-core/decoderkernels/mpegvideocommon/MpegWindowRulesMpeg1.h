#pragma once

// What the MPEG-1 unit's window outputs differ in from the MPEG-2 unit's:
// a second field starts two window lines down, the half-macroblock crop of
// planar windows moves every column a whole macroblock left and cuts none,
// and filtered 4:2:2 takes line 14 as the line below line 15.
struct MpegWindowRulesMpeg1 {
    static constexpr int kSecondFieldLines = 2;
    static constexpr int kPlanarCropSamples = 16;
    static constexpr bool kPlanarCropCutsEnds = false;
    static constexpr int kFilteredLineBelowLast = 14;
};
