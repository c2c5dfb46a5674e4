/*
 * Pins down what a KTAVVideoFormat derives from its FourCC, how formats are compared and how frame
 * rates are. Setting a FourCC, in the constructor or through SetFourCC, fixes bits per pixel,
 * stride and the full-range flag together. Two comparisons with different purposes are kept apart:
 * equality looks at nearly the whole format, while DiffersFrom ignores some fields and treats
 * interlacing as a difference in itself. Frame rates are tested both in whole hundredths and
 * exactly, because format equality relies on the hundredths.
 */
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/KTAVVideoFrameRateFps100.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

KTAVVideoFormat Make(int32_t width, int32_t height, const char (&fourCC)[5], double rate = 30.0)
{
    return KTAVVideoFormat(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC(fourCC), 709, rate);
}

TEST(KTAVVideoFormat, FourCCTableGivesBitsStrideAndRGBFlag)
{
    // The first character is the lowest byte: N is 0x4E and the final 2 is 0x32, which gives
    // 0x3231564E.
    EXPECT_EQ(KTAVMakeFourCC("NV12"), 0x3231564Eu);
    EXPECT_EQ(KTAVMakeFourCC("H264"), 0x34363248u);
    const struct {
        const char* code;
        int32_t bits;
        int32_t stride;  // at width 1280
        bool rgb;
    } cases[] = {
        {"P010", 24, 2560, false}, {"I420", 12, 1280, false}, {"NV12", 12, 1280, false},
        {"YV12", 12, 1280, false}, {"IYUV", 12, 1280, false}, {"YUY2", 16, 2560, false},
        {"UYVY", 16, 2560, false}, {"RGB3", 24, 3840, true},  {"BGR3", 24, 3840, true},
        {"RGB6", 64, 10240, true}, {"RGBA", 32, 5120, true},  {"BGRA", 32, 5120, true},
        {"H264", 24, 0, false},    {"H265", 24, 0, false},    {"HEVC", 24, 0, false},
        {"XXXX", 0, 0, false},
    };
    for (const auto& c : cases) {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(1280, 720), 0, 0, 30.0);
        // The cast comes before the shift so that the top character is shifted as a KTAVFourCC and
        // not as a signed int.
        const KTAVFourCC code = static_cast<KTAVFourCC>(c.code[0]) | static_cast<KTAVFourCC>(c.code[1]) << 8
            | static_cast<KTAVFourCC>(c.code[2]) << 16 | static_cast<KTAVFourCC>(c.code[3]) << 24;
        format.SetFourCC(code);
        EXPECT_EQ(format.mBitsPerPixel, c.bits) << c.code;
        // For planar layouts the stride is that of the luma row, not width times bits: NV12 has 12
        // bits but 1280 bytes per row, and P010 has two bytes per sample, so 2560. Coded formats
        // have no stride, and an unknown code gets zero for both values but is still stored.
        EXPECT_EQ(format.mStride, c.stride) << c.code;
        EXPECT_EQ(format.mFullRange, c.rgb) << c.code;
        EXPECT_EQ(format.mFourCC, code);
    }
}

TEST(KTAVVideoFormat, ConstructionAndFourCCChange)
{
    KTAVVideoFormat format = Make(1920, 1080, "NV12");
    EXPECT_EQ(format.mWidth, 1920);
    EXPECT_EQ(format.mHeight, 1080);
    EXPECT_EQ(format.mBitsPerPixel, 12);
    EXPECT_EQ(format.mStride, 1920);
    EXPECT_FALSE(format.mFullRange);
    EXPECT_EQ(format.mAspectNumerator, 16);
    EXPECT_EQ(format.mAspectDenominator, 9);
    // The values follow the new code at the existing width: 1920 * 4 = 7680 bytes per row.
    format.SetFourCC(KTAVMakeFourCC("BGRA"));
    EXPECT_EQ(format.mBitsPerPixel, 32);
    EXPECT_EQ(format.mStride, 7680);
    EXPECT_TRUE(format.mFullRange);

    const KTAVVideoFormat empty;
    EXPECT_EQ(empty.mFourCC, 0u);
    EXPECT_TRUE(empty.mFullRange);
}

TEST(KTAVVideoFormat, EqualityIgnoresRGBFlagAndOpaqueWordButNotRateHundredths)
{
    const KTAVVideoFormat a = Make(1920, 1080, "NV12", 29.97);
    KTAVVideoFormat b = a;
    b.mFullRange = !a.mFullRange;
    b.mOpaque = 42;
    EXPECT_TRUE(a == b);
    // Rates are cut to hundredths, not rounded: 29.979 counts as 2997 like 29.97, while 29.98
    // counts as 2998.
    EXPECT_TRUE(a == Make(1920, 1080, "NV12", 29.979));  // same hundredths
    EXPECT_FALSE(a == Make(1920, 1080, "NV12", 30.0));
    EXPECT_FALSE(a == Make(1920, 1080, "NV12", 29.98));

    KTAVVideoFormat c = a;
    c.mInterlaced = 1;
    EXPECT_FALSE(a == c);
    // Starting again from a makes each check depend on a single changed field.
    c = a;
    c.mFirstFlag = 1;
    EXPECT_FALSE(a == c);
    c = a;
    c.mColorValue = 601;
    EXPECT_FALSE(a == c);
    c = a;
    c.mAspectNumerator = 4;
    EXPECT_FALSE(a == c);
}

TEST(KTAVVideoFormat, IsEqualThroughMediaFormatPointers)
{
    const KTAVVideoFormat a = Make(1280, 720, "UYVY");
    EXPECT_TRUE(a.IsEqual(std::make_shared<KTAVVideoFormat>(a)));
    EXPECT_FALSE(a.IsEqual(nullptr));
    EXPECT_FALSE(a.IsEqual(std::make_shared<KTAVAudioFormat>(48000, 2, KTAVAudioSampleTypeFloat, 0)));
    // A plain base format is not equal to a video format either, so the comparison has to hold for
    // both types.
    EXPECT_FALSE(KTAVMediaFormat().IsEqual(std::make_shared<KTAVVideoFormat>(a)));
}

TEST(KTAVVideoFormat, DiffersFrom)
{
    const KTAVVideoFormat nv12 = Make(1920, 1080, "NV12");
    const KTAVVideoFormat bgra = Make(1920, 1080, "BGRA");
    // The second argument decides whether a different FourCC counts; a different picture size
    // counts even without it.
    EXPECT_FALSE(nv12.DiffersFrom(bgra, false));
    EXPECT_TRUE(nv12.DiffersFrom(bgra, true));
    EXPECT_TRUE(nv12.DiffersFrom(Make(1280, 720, "NV12"), false));
    KTAVVideoFormat interlaced = nv12;
    interlaced.mInterlaced = 1;
    // An interlaced format differs even from itself, so DiffersFrom cannot be replaced by a
    // negated equality.
    EXPECT_TRUE(interlaced.DiffersFrom(interlaced, false));
    // The force-change (first) flag is the source's to clear; it is no
    // difference, though equality sees it.
    KTAVVideoFormat forced = nv12;
    forced.mFirstFlag = 1;
    EXPECT_FALSE(forced.DiffersFrom(nv12, true));
    EXPECT_FALSE(forced == nv12);
}

TEST(KTAVVideoFormat, ProgressiveFormDoublesSingleFieldHeights)
{
    const struct {
        int32_t width, height, expected;
    } cases[] = {{720, 288, 576}, {720, 240, 480}, {1920, 540, 1080}, {1920, 1080, 1080}};
    // Heights of a single field are doubled, 288 to 576, while 1080 is already a full frame and
    // stays. The stride depends on the width and must not change.
    for (const auto& c : cases) {
        KTAVVideoFormat format = Make(c.width, c.height, "YUY2");
        format.mInterlaced = 1;
        format.mFieldOrder = 1;
        format.mFirstFlag = 1;
        const KTAVVideoFormat progressive = format.GetProgressiveFormat();
        EXPECT_EQ(progressive.mHeight, c.expected);
        EXPECT_EQ(progressive.mInterlaced, 0);
        EXPECT_EQ(progressive.mFieldOrder, 0);
        EXPECT_EQ(progressive.mFirstFlag, 0);
        EXPECT_EQ(progressive.mStride, format.mStride);
    }
    // Without the interlaced flag a height of 288 is left alone.
    const KTAVVideoFormat already = Make(720, 288, "YUY2");
    EXPECT_TRUE(already.GetProgressiveFormat() == already);
}

TEST(KTAVVideoFrameRate, HundredthsComparisonAndNTSCAllowance)
{
    const KTAVVideoFrameRateFps100 rate(29.97);
    EXPECT_TRUE(rate == 29.979);
    EXPECT_FALSE(rate == 29.98);
    EXPECT_TRUE(rate != 29.98);
    EXPECT_TRUE(rate < 29.98);
    EXPECT_FALSE(rate > 29.979);
    EXPECT_TRUE(rate >= 29.979);
    const KTAVVideoFrameRateFpsExact exact(29.97);
    EXPECT_FALSE(exact == 29.979);
    EXPECT_TRUE(exact != 29.979);

    EXPECT_FALSE(KTAVVideoFrameRateFpsExact::IsEqual(60.0, 59.94, false));
    // The third argument lets a rate match its NTSC neighbour, in either order; 50 and 60 are too
    // far apart even then.
    EXPECT_TRUE(KTAVVideoFrameRateFpsExact::IsEqual(60.0, 59.94, true));
    EXPECT_TRUE(KTAVVideoFrameRateFpsExact::IsEqual(59.94, 60.0, true));
    // The static comparison takes both as 59.99, although operator== of the same class tells 29.97
    // from 29.979.
    EXPECT_TRUE(KTAVVideoFrameRateFpsExact::IsEqual(59.999, 59.991, false));
    EXPECT_FALSE(KTAVVideoFrameRateFpsExact::IsEqual(50.0, 60.0, true));
}

} // namespace
