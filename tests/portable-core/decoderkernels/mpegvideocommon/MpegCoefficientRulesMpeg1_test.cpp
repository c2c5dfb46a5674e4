// The MPEG-1 coefficient rules of the slice core: the escape's short and
// long forms, and the odd, saturated intra and non-intra dequantisation.
#include "portable-core/decoderkernels/mpegvideocommon/MpegCoefficientRulesMpeg1.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(MpegCoefficientRulesMpeg1, EscapeReadsTheShortAndTheLongForm)
{
    // bits holds the 6-bit run above the level, so the short form takes 6 + 8 = 14 bits and the
    // long form 6 + 16 = 22.
    struct Case {
        const char* what;
        uint32_t bits;
        int count;
        uint32_t run;
        uint32_t magnitude;
        bool negative;
        int consumed;
    };
    // Short levels are two's complement: 0xFB is 251 - 256 = -5. In the long form a first byte of
    // 0x00 leaves the second as the magnitude, and 0x80 subtracts 256 from it: 0x8001 gives 1 -
    // 256 = -255.
    const Case cases[] = {
        {"short positive", (3u << 8) | 0x05u, 14, 3, 5, false, 14},
        {"short negative", (63u << 8) | 0xFBu, 14, 63, 5, true, 14},
        {"short -127", (0u << 8) | 0x81u, 14, 0, 127, true, 14},
        {"long form after 0", (2u << 16) | 0x0005u, 22, 2, 5, false, 22},
        {"long form after 0, 255", (0u << 16) | 0x00FFu, 22, 0, 255, false, 22},
        {"long form after -128", (1u << 16) | 0x8001u, 22, 1, 255, true, 22},
        {"long form after -128, -256", (1u << 16) | 0x8000u, 22, 1, 256, true, 22},
    };
    for (const Case& c : cases) {
        CKernelBitWriter w;
        w.PutBits(0x5, 3);  // an offset that no byte boundary matches
        w.PutBits(c.bits, c.count);
        // Zero bits after the code leave written bytes for a read that goes past its end.
        w.PutBits(0, 32);
        int32_t position = 3;
        // The outputs start with values no case expects, so one that is never set fails.
        uint32_t run = 99, magnitude = 99;
        bool negative = !c.negative;
        MpegCoefficientRulesMpeg1::ReadEscape(w.Bytes().data(), position, run, magnitude, negative);
        EXPECT_EQ(run, c.run) << c.what;
        EXPECT_EQ(magnitude, c.magnitude) << c.what;
        EXPECT_EQ(negative, c.negative) << c.what;
        EXPECT_EQ(position, 3 + c.consumed) << c.what;
    }
}

TEST(MpegCoefficientRulesMpeg1, DequantisationIsOddAndSaturatesAt2047)
{
    struct Case {
        bool intra;
        uint32_t magnitude;
        int32_t quantiserScale;
        uint32_t weight;
        int32_t value;
    };
    // Intra is (magnitude * scale * weight) >> 4, as 3 * 10 * 16 = 480 gives 30; non-intra is ((2
    // * magnitude + 1) * scale * weight) >> 5, as 3 * 4 * 16 = 192 gives 6. An even result other
    // than 0 then drops by one.
    const Case cases[] = {
        {true, 1, 2, 8, 1},        // m = 16, already odd
        {true, 1, 2, 16, 1},       // 2 becomes 1
        {true, 1, 2, 4, 0},        // m below 16
        {true, 3, 10, 16, 29},     // 30 becomes 29
        {true, 255, 62, 255, 2047},
        {true, 256, 62, 255, 2047},
        {false, 1, 2, 16, 3},      // (3 * 32) >> 5 = 3
        {false, 1, 4, 16, 5},      // 6 becomes 5
        {false, 0, 2, 8, 0},
        {false, 255, 62, 255, 2047},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MpegCoefficientRulesMpeg1::Dequantise(c.intra, c.magnitude, c.quantiserScale, c.weight), c.value)
            << (c.intra ? "intra " : "non-intra ") << c.magnitude << " " << c.quantiserScale << " " << c.weight;
}

}  // namespace
