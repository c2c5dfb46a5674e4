/*
 * Drives the strategy's Scale with RAM pictures and checks three things: the pixels, compared with
 * libswscale or with hand-drawn fields, the parameters that reach the transform, and the result
 * codes that come back. The UCCTesting_ functions reach behind the strategy to make handle
 * creation fail, force the transform's answer and read back the last parameters. What they set
 * lives outside the fixture, so TearDown puts it back after each test.
 */
#include "engine/processing/KTAVVideoScalerStrategy_MainConcept.h"

#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/manager/KTAVManager.h"
#include "platform/mainconcept/testing/UCCColorspaceTesting.h"
#include "tests/support/KTAVScalerReference.h"
#include "tests/support/KTAVTestColorBars.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so mStrategy is fresh each time. As a
// member it is constructed before SetUp runs, which means before the RAM pool is requested.
class KTAVVideoScalerStrategyMainConceptTest : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }
    void TearDown() override
    {
        // MapsTheTransformsAnswers ends with -5 still forced. Without this reset, later tests in
        // the same process that need real pixels would run against that answer.
        UCCTesting_SetCreateFails(false);
        UCCTesting_SetTransformResult(-1);
    }

    // Also makes the source of the interlaced test, since it is simply a RAM picture of the given
    // FourCC and size.
    static std::shared_ptr<KTAVVideoBuffer> Destination(KTAVFourCC fourCC, int32_t width, int32_t height)
    {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), fourCC, 601, 60.0);
        return KTAVVideoBuffer::GetVideoBuffer_RAM("out", format, 0, true);
    }

    KTAVVideoScalerStrategy_MainConcept mStrategy;
};

TEST_F(KTAVVideoScalerStrategyMainConceptTest, AnswersItsCapabilitiesAndAlgorithm)
{
    EXPECT_EQ(mStrategy.GetAlgorithm(), 0);
    EXPECT_TRUE(mStrategy.SupportsColorConversion());
    EXPECT_TRUE(mStrategy.SupportsScaling());
    EXPECT_TRUE(mStrategy.SupportsInterlaced());
}

// The transform's picture against libswscale's own scale of the same bars:
// the NDI sink's settings (quality 1 into UYVY) and the PNG snapshot's
// (quality 2 into RGB3), with quality 0 for the fast filter.
TEST_F(KTAVVideoScalerStrategyMainConceptTest, ScalesAndConvertsLikeLibswscale)
{
    // quality and swsFlags belong together: 0 goes with the fast bilinear filter, 1 with bilinear
    // and 2 with bicubic. Changing one without the other compares two different filters.
    struct Case {
        KTAVFourCC from;
        int32_t fromWidth, fromHeight;
        KTAVFourCC to;
        int32_t toWidth, toHeight;
        int32_t quality;
        int swsFlags;
    };
    // The rows cover shrinking, enlarging (1280x720 to 1920x1080) and equal sizes, where only the
    // layout or colour changes.
    const Case cases[] = {
        {KTAVMakeFourCC("NV12"), 3840, 2160, KTAVMakeFourCC("UYVY"), 1920, 1080, 1, SWS_BILINEAR},
        {KTAVMakeFourCC("NV12"), 3840, 2160, KTAVMakeFourCC("UYVY"), 1280, 720, 1, SWS_BILINEAR},
        {KTAVMakeFourCC("YUY2"), 1920, 1080, KTAVMakeFourCC("UYVY"), 1920, 1080, 1, SWS_BILINEAR},
        {KTAVMakeFourCC("YUY2"), 1920, 1080, KTAVMakeFourCC("UYVY"), 1280, 720, 1, SWS_BILINEAR},
        {KTAVMakeFourCC("NV12"), 1920, 1080, KTAVMakeFourCC("RGB3"), 1920, 1080, 2, SWS_BICUBIC},
        {KTAVMakeFourCC("BGRA"), 1280, 720, KTAVMakeFourCC("RGB3"), 640, 360, 2, SWS_BICUBIC},
        {KTAVMakeFourCC("UYVY"), 1280, 720, KTAVMakeFourCC("NV12"), 1920, 1080, 0, SWS_FAST_BILINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromHeight) + " lines to " + std::to_string(c.toWidth) + "x"
                     + std::to_string(c.toHeight) + " quality " + std::to_string(c.quality));
        const KTAVFourCC from = c.from;
        const KTAVFourCC to = c.to;
        auto bars = KTAVTestColorBars(from, c.fromWidth, c.fromHeight);
        auto out = Destination(to, c.toWidth, c.toHeight);
        // Stops here if either picture is missing, because the null checks in Scale would
        // otherwise hide a failed set-up behind an error code.
        ASSERT_TRUE(bars && out);
        ASSERT_EQ(mStrategy.Scale(bars, out, c.quality).GetCode(), KTAVResult::Ok);
        const std::vector<uint8_t> expected = KTAVScalerReference(bars, to, c.toWidth, c.toHeight, c.swsFlags);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(out, &ram);
        // The comparison reads through a bare pointer for as many samples as expected holds, so
        // the storage must be at least that long. Capacity may be larger, hence LE and not EQ.
        ASSERT_LE(static_cast<int64_t>(expected.size()), ram->GetCapacity());
        // A sample may be up to 2 away from the reference; beyond has to be zero, so a single
        // sample further off fails the case.
        const KTAVSampleDifference difference = KTAVCompareSamples(ram->GetData(), expected, 2);
        EXPECT_EQ(difference.beyond, 0) << "largest difference " << difference.largest;
    }
}

// An interlaced source is scaled field by field: two fields of different
// brightness stay apart in a picture of half the height.
TEST_F(KTAVVideoScalerStrategyMainConceptTest, ScalesAnInterlacedSourceFieldByField)
{
    auto source = Destination(KTAVMakeFourCC("YUY2"), 64, 32);
    // The flag is set on the buffer's own format after allocation; Scale reads it from there.
    source->GetVideoFormat()->mInterlaced = 1;
    {
        // The inner block ends the write lock before Scale has to open the same picture.
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(source, &ram);
        for (int row = 0; row < 32; ++row)
            for (int x = 0; x < 64; ++x) {
                // YUY2 takes two bytes a pixel, so a row is 64 * 2 = 128 bytes, with luma at even
                // offsets and neutral chroma at odd ones. Row 3, pixel 5 has its luma at 3 * 128 +
                // 10 = 394 and gets 40.
                ram->GetData()[row * 128 + 2 * x] = row % 2 == 0 ? 200 : 40;
                ram->GetData()[row * 128 + 2 * x + 1] = 128;
            }
    }
    auto out = Destination(KTAVMakeFourCC("UYVY"), 32, 16);
    ASSERT_EQ(mStrategy.Scale(source, out, 1).GetCode(), KTAVResult::Ok);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(out, &ram);
    // In UYVY luma sits at odd offsets, so byte 17 of a 64-byte row is the luma of pixel 8. Had
    // the rows been mixed across fields, the values would drift towards the mean of 120 and miss
    // both 200 and 40.
    for (int row = 0; row < 16; ++row)
        EXPECT_NEAR(ram->GetData()[row * 64 + 17], row % 2 == 0 ? 200 : 40, 2) << "row " << row;
}

// Qualities 0, 1 and 2 become filter parameters 2, 1 and 0; any other
// quality becomes 0; an interlaced source sets the interlaced parameter.
TEST_F(KTAVVideoScalerStrategyMainConceptTest, PassesQualityAndInterlaceAsParameters)
{
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("NV12"), 64, 32);
    auto out = Destination(KTAVMakeFourCC("UYVY"), 32, 16);
    // 5 and -1 lie on either side of the known range and must both land on filter 0.
    const std::pair<int32_t, int> filters[] = {{0, 2}, {1, 1}, {2, 0}, {5, 0}, {-1, 0}};
    for (const auto& [quality, filter] : filters) {
        ASSERT_EQ(mStrategy.Scale(bars, out, quality).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(UCCTesting_GetLastFilterParameter(), filter) << quality;
        EXPECT_EQ(UCCTesting_GetLastInterlacedParameter(), 0);
    }
    // Only this flag changes on the same picture, so the parameter turning to 1 can come from
    // nothing else.
    bars->GetVideoFormat()->mInterlaced = 1;
    ASSERT_EQ(mStrategy.Scale(bars, out, 1).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(UCCTesting_GetLastInterlacedParameter(), 1);
}

TEST_F(KTAVVideoScalerStrategyMainConceptTest, RefusesMissingBuffersAndMissingHandle)
{
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("NV12"), 64, 32);
    auto out = Destination(KTAVMakeFourCC("UYVY"), 32, 16);
    EXPECT_EQ(mStrategy.Scale(nullptr, out, 1).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mStrategy.Scale(bars, nullptr, 1).GetCode(), KTAVResult::ErrNullPointer);

    UCCTesting_SetCreateFails(true);
    // The handle is requested in the constructor, so creation must be failing at exactly this
    // moment.
    KTAVVideoScalerStrategy_MainConcept withoutHandle;
    // Creation works again before Scale is called; ErrNotInitialized therefore also shows that
    // Scale does not try to get a handle later.
    UCCTesting_SetCreateFails(false);
    // An unchanged count shows that the call returned before reaching the transform.
    const int before = UCCTesting_GetTransformCount();
    EXPECT_EQ(withoutHandle.Scale(bars, out, 1).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(UCCTesting_GetTransformCount(), before);
}

TEST_F(KTAVVideoScalerStrategyMainConceptTest, MapsTheTransformsAnswers)
{
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("NV12"), 64, 32);
    auto out = Destination(KTAVMakeFourCC("UYVY"), 32, 16);
    // 0, 1 and 2 have codes of their own; 3 and -5 stand for the remaining answers, above and
    // below that range, which become ErrUnknown.
    const std::pair<int, int32_t> answers[] = {
        {0, KTAVResult::Ok}, {1, KTAVResult::ErrInsufficientMemory}, {2, KTAVResult::ErrInvalidParameter},
        {3, KTAVResult::ErrUnknown}, {-5, KTAVResult::ErrUnknown},
    };
    for (const auto& [answer, code] : answers) {
        UCCTesting_SetTransformResult(answer);
        EXPECT_EQ(mStrategy.Scale(bars, out, 1).GetCode(), code) << answer;
    }
}

// A FourCC outside the layout table, a size its checks refuse, or a
// picture larger than its storage reach the transform as a zero layout,
// which it refuses without touching either picture.
TEST_F(KTAVVideoScalerStrategyMainConceptTest, RefusesLayoutsItCannotUse)
{
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("NV12"), 64, 32);
    EXPECT_EQ(mStrategy.Scale(bars, Destination(KTAVMakeFourCC("RGB6"), 32, 16), 1).GetCode(),
              KTAVResult::ErrInvalidParameter);
    // NV12 keeps one chroma row for two luma rows, so a height of 15 leaves half a chroma row.
    EXPECT_EQ(mStrategy.Scale(bars, Destination(KTAVMakeFourCC("NV12"), 32, 15), 1).GetCode(),
              KTAVResult::ErrInvalidParameter);
    // A destination whose format claims more than its storage holds.
    auto small = Destination(KTAVMakeFourCC("UYVY"), 32, 16);
    // The storage was sized for 32 * 16 * 2 = 1024 bytes before the format is altered; 640x480 in
    // UYVY would take 614400.
    small->GetVideoFormat()->mWidth = 640;
    small->GetVideoFormat()->mHeight = 480;
    EXPECT_EQ(mStrategy.Scale(bars, small, 1).GetCode(), KTAVResult::ErrInvalidParameter);
}

} // namespace
