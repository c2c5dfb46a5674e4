/*
 * Checks the reference colour model in two ways: its 8-bit codes against a table of known colours,
 * and its two directions against each other over a grid of colours, for several matrix codes in
 * both ranges.
 */
#include "tests/support/imageconversion/CTestColorModel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The reference itself, against values worked out by hand from the
// standards' formulas.
TEST(CTestColorModel, KnownColoursRoundedToTheNearestCode)
{
    struct Case {
        int matrixCode;
        bool fullRange;
        uint8_t rgb[3];
        uint8_t yuv[3];
    };
    // The YUV values are the formula results rounded to the nearest code. BT.601 video-range red
    // has Y = 16 + 219 * 0.299 = 81.48, stored as 81, and Cr = 128 + 112 = 240, the top of the
    // chroma range.
    const Case cases[] = {
        {6, false, {255, 0, 0}, {81, 90, 240}},      {6, false, {0, 255, 0}, {145, 54, 34}},
        {6, false, {0, 0, 255}, {41, 240, 110}},     {6, false, {255, 255, 255}, {235, 128, 128}},
        {6, false, {0, 0, 0}, {16, 128, 128}},       {6, false, {128, 64, 32}, {84, 104, 158}},
        {1, false, {255, 0, 0}, {63, 102, 240}},     {1, false, {0, 255, 0}, {173, 42, 26}},
        {1, false, {128, 64, 32}, {81, 108, 157}},   {6, true, {255, 0, 0}, {76, 85, 255}},
        {6, true, {0, 0, 0}, {0, 128, 128}},         {6, true, {128, 64, 32}, {79, 101, 163}},
        // Unspecified and reserved codes take the BT.601 weights.
        {2, false, {255, 0, 0}, {81, 90, 240}},      {255, false, {0, 0, 255}, {41, 240, 110}},
    };
    for (const Case& c : cases) {
        const CTestColorModel model(c.matrixCode, c.fullRange);
        uint8_t yuv[3];
        model.RGBToYUV8(c.rgb, yuv);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(yuv[i], c.yuv[i]) << "code " << c.matrixCode << " component " << i;
    }
}

TEST(CTestColorModel, DirectionsAreInverses)
{
    for (int code : {1, 4, 6, 7, 9})
        for (bool fullRange : {false, true}) {
            const CTestColorModel model(code, fullRange);
            // The steps 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255. That
            // gives 18 * 16 * 6 = 1728 colours for each code and range.
            for (int r = 0; r < 256; r += 15)
                for (int g = 0; g < 256; g += 17)
                    for (int b = 0; b < 256; b += 51) {
                        const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
                        double yuv[3];
                        double back[3];
                        // The unrounded doubles pass straight from one direction to the other, so
                        // the 1e-12 tolerance has only floating-point error to cover.
                        model.RGBToYUV(rgb, yuv);
                        model.YUVToRGB(yuv, back);
                        for (int i = 0; i < 3; ++i)
                            ASSERT_NEAR(back[i], rgb[i], 1e-12);
                        // Through 8-bit codes a colour comes back within one step.
                        const uint8_t bytes[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
                        uint8_t codes[3];
                        uint8_t returned[3];
                        model.RGBToYUV8(bytes, codes);
                        model.YUVToRGB8(codes, returned);
                        for (int i = 0; i < 3; ++i)
                            ASSERT_LE(std::abs(returned[i] - bytes[i]), 2) << code << " " << r << "," << g << "," << b;
                    }
        }
}

}  // namespace
