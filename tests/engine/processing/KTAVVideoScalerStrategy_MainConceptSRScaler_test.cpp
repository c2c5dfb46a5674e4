/*
 * Runs the strategy on RAM pictures and checks its output against libswscale, and the stride and
 * flags it passes on against what the scaler's testing hooks last recorded. Sources are colour
 * bars or hand-filled P010 planes, and destinations are allocated beforehand in the wanted size
 * and FourCC. The strategy scales within one FourCC, so format changes, missing buffers and
 * undersized storage must come back as error codes.
 */
#include "engine/processing/KTAVVideoScalerStrategy_MainConceptSRScaler.h"

#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/manager/KTAVManager.h"
#include "platform/mainconcept/testing/SRScalerTesting.h"
#include "tests/support/KTAVScalerReference.h"
#include "tests/support/KTAVTestColorBars.h"

#include <gtest/gtest.h>

namespace {

class KTAVVideoScalerStrategySRScalerTest : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }

    static std::shared_ptr<KTAVVideoBuffer> Picture(KTAVFourCC fourCC, int32_t width, int32_t height)
    {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), fourCC, 601, 60.0);
        return KTAVVideoBuffer::GetVideoBuffer_RAM("out", format, 0, true);
    }

    static int64_t UsedSize(const std::shared_ptr<KTAVVideoBuffer>& buffer)
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        return ram->GetSize();
    }

    KTAVVideoScalerStrategy_MainConceptSRScaler mStrategy;
};

TEST_F(KTAVVideoScalerStrategySRScalerTest, AnswersItsCapabilitiesAndAlgorithm)
{
    EXPECT_EQ(mStrategy.GetAlgorithm(), 1);
    EXPECT_FALSE(mStrategy.SupportsColorConversion());
    EXPECT_TRUE(mStrategy.SupportsScaling());
    EXPECT_FALSE(mStrategy.SupportsInterlaced());
}

// Within one FourCC the scaler's picture matches libswscale's scale of the
// same bars; qualities 2, 1 and anything else pick bicubic, bilinear and
// fast bilinear.
TEST_F(KTAVVideoScalerStrategySRScalerTest, ScalesWithinOneFourCCLikeLibswscale)
{
    struct Case {
        KTAVFourCC fourCC;
        int32_t fromWidth, fromHeight, toWidth, toHeight, quality;
        int swsFlags;
    };
    // Both directions are covered, three cases scaling down and one up. Qualities 0 and 7 both lie
    // outside 1 and 2 and so share fast bilinear.
    const Case cases[] = {
        {KTAVMakeFourCC("YUY2"), 1920, 1080, 1280, 720, 1, SWS_BILINEAR},
        {KTAVMakeFourCC("NV12"), 3840, 2160, 1920, 1080, 2, SWS_BICUBIC},
        {KTAVMakeFourCC("UYVY"), 1280, 720, 1920, 1080, 0, SWS_FAST_BILINEAR},
        {KTAVMakeFourCC("BGRA"), 1280, 720, 640, 360, 7, SWS_FAST_BILINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromHeight) + " lines to " + std::to_string(c.toHeight) + " quality "
                     + std::to_string(c.quality));
        auto bars = KTAVTestColorBars(c.fourCC, c.fromWidth, c.fromHeight);
        auto out = Picture(c.fourCC, c.toWidth, c.toHeight);
        {
            std::shared_ptr<KTAVBufferRAM> ram;
            KTAVMediaBufferWriteLock lock(out, &ram);
            // The used size is cleared so that the check after Scale proves the strategy set it.
            // The inner scope releases the write lock before Scale needs the buffer.
            ram->SetSize(0);
        }
        ASSERT_EQ(mStrategy.Scale(bars, out, c.quality).GetCode(), KTAVResult::Ok);
        const KTAVVideoFormatPtr format = out->GetVideoFormat();
        // The used size follows from the destination's format: NV12 at 12 bits a pixel and
        // 1920x1080 gives 3,110,400 bytes.
        EXPECT_EQ(UsedSize(out), int64_t{format->mBitsPerPixel} * c.toWidth * c.toHeight / 8);
        const std::vector<uint8_t> expected = KTAVScalerReference(bars, c.fourCC, c.toWidth, c.toHeight, c.swsFlags);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(out, &ram);
        const KTAVSampleDifference difference = KTAVCompareSamples(ram->GetData(), expected, 2);
        EXPECT_EQ(difference.beyond, 0) << "largest difference " << difference.largest;
    }
}

// 'P010' is handed over with its own stride (2w), so its chroma plane is
// found where the picture keeps it.
TEST_F(KTAVVideoScalerStrategySRScalerTest, ScalesP010WithItsOwnStride)
{
    auto source = Picture(KTAVMakeFourCC("P010"), 64, 32);
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(source, &ram);
        // P010 stores each 10-bit sample in the upper bits of a 16-bit word, so 0x4000 is 256
        // shifted left by 6.
        auto* samples = reinterpret_cast<uint16_t*>(ram->GetData());
        for (int i = 0; i < 64 * 32; ++i)
            samples[i] = 0x4000; // luma
        // Chroma starts after 64 * 32 = 2048 luma samples and has half as many rows, each with 32
        // U and V pairs.
        for (int i = 0; i < 64 * 16; ++i)
            samples[64 * 32 + i] = (i % 2 == 0) ? 0x2000 : 0xC000; // U low, V high
    }
    auto out = Picture(KTAVMakeFourCC("P010"), 32, 16);
    ASSERT_EQ(mStrategy.Scale(source, out, 2).GetCode(), KTAVResult::Ok);
    // 64 pixels at two bytes each. A stride counted in pixels would be 64 and put the chroma plane
    // at the wrong offset.
    EXPECT_EQ(SRScalerTesting_GetLastSourceStride(), 128);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(out, &ram);
    const auto* samples = reinterpret_cast<const uint16_t*>(ram->GetData());
    // Flat planes must stay flat when scaled, so any position will do: here row 5, column 7. The
    // tolerance of 0x100 is four steps of a 10-bit sample.
    EXPECT_NEAR(samples[5 * 32 + 7], 0x4000, 0x100);
    // The output's chroma starts at 32 * 16 = 512. In its row 4, even column 10 holds U and odd
    // column 11 holds V, so swapped or misplaced chroma would show.
    EXPECT_NEAR(samples[32 * 16 + 4 * 32 + 10], 0x2000, 0x100);
    EXPECT_NEAR(samples[32 * 16 + 4 * 32 + 11], 0xC000, 0x100);
}

TEST_F(KTAVVideoScalerStrategySRScalerTest, PassesQualityAndInterlaceAsFlags)
{
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("YUY2"), 64, 32);
    auto out = Picture(KTAVMakeFourCC("YUY2"), 32, 16);
    // The low bits carry the quality, and not in the same order: 2 becomes 1, 1 becomes 2, and
    // anything else, negative values included, becomes 0.
    const std::pair<int32_t, uint32_t> flags[] = {
        {2, 0x22000001u}, {1, 0x22000002u}, {0, 0x22000000u}, {5, 0x22000000u}, {-3, 0x22000000u}};
    for (const auto& [quality, expected] : flags) {
        ASSERT_EQ(mStrategy.Scale(bars, out, quality).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(SRScalerTesting_GetLastFlags(), expected) << quality;
    }
    // The format is changed in place on the source. Interlace adds 0x100 to the flags of quality
    // 2, and the stride stays 64 * 2 = 128.
    bars->GetVideoFormat()->mInterlaced = 1;
    ASSERT_EQ(mStrategy.Scale(bars, out, 2).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(SRScalerTesting_GetLastFlags(), 0x22000101u);
    EXPECT_EQ(SRScalerTesting_GetLastSourceStride(), 128);
}

TEST_F(KTAVVideoScalerStrategySRScalerTest, RefusesWhatItCannotScale)
{
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("YUY2"), 64, 32);
    EXPECT_EQ(mStrategy.Scale(nullptr, Picture(KTAVMakeFourCC("YUY2"), 32, 16), 1).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(mStrategy.Scale(bars, nullptr, 1).GetCode(), KTAVResult::ErrNullPointer);
    // It never converts, so another FourCC is a failure, as is a FourCC
    // without pixels.
    EXPECT_EQ(mStrategy.Scale(bars, Picture(KTAVMakeFourCC("UYVY"), 32, 16), 1).GetCode(),
              KTAVResult::ErrVideoScaler);
    // Source and destination share the FourCC here, so the failure comes from the FourCC itself
    // and not from a mismatch.
    EXPECT_EQ(mStrategy.Scale(Picture(KTAVMakeFourCC("RGB6"), 64, 32), Picture(KTAVMakeFourCC("RGB6"), 32, 16), 1)
                  .GetCode(),
              KTAVResult::ErrVideoScaler);
    // A destination whose format claims more than its storage holds.
    auto small = Picture(KTAVMakeFourCC("YUY2"), 32, 16);
    // The storage was allocated for 32x16, 1,024 bytes in YUY2, while the format now asks for
    // 614,400. The strategy must check the storage and not rely on the format, or it would write
    // past the end.
    small->GetVideoFormat()->mWidth = 640;
    small->GetVideoFormat()->mHeight = 480;
    EXPECT_EQ(mStrategy.Scale(bars, small, 1).GetCode(), KTAVResult::ErrVideoScaler);
}

} // namespace
