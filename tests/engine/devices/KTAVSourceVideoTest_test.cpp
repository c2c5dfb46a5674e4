/*
 * Checks the settings of the video test source with no output pins made, so no picture is pulled
 * here. A value goes in through a test-signal property and is read back through the general video
 * property or the format, which shows that both views rest on the same setting. Compression, size
 * and stride hang together, and the type number decides whether a generator exists.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVSourceVideoTest.h"
#include "engine/devices/KTAVVideoFrameGeneratorSimple.h"
#include "tests/engine/devices/KTAVTestSourcesTest.h"

#include <gtest/gtest.h>

namespace {

class KTAVSourceVideoTestTest : public KTAVTestSourcesTest {
protected:
    // Built along with the fixture object, before SetUp runs, so constructing it cannot count on
    // what SetUp prepares, such as the RAM pool.
    std::shared_ptr<KTAVSourceVideoTest> mSource =
        std::make_shared<KTAVSourceVideoTest>(KTAVSourceCreationDescriptor{7, 4});
};

TEST_F(KTAVSourceVideoTestTest, StartsWithTheTestSignalFormat)
{
    const KTAVVideoFormat format = mSource->GetFormat();
    EXPECT_EQ(format.mFourCC, KTAVMakeFourCC("BGRA"));
    EXPECT_EQ(format.mBitsPerPixel, 32);
    // 1920 pixels of 4 bytes.
    EXPECT_EQ(format.mStride, 7680);
    EXPECT_EQ(format.mWidth, 1920);
    EXPECT_EQ(format.mHeight, 1080);
    EXPECT_EQ(format.mColorValue, 709);
    EXPECT_TRUE(format.mFullRange);
    EXPECT_EQ(format.mAspectNumerator, 16);
    EXPECT_EQ(format.mAspectDenominator, 9);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropTestSignalVideoType), 0);
    EXPECT_DOUBLE_EQ(mSource->GetDoubleProperty(kKTAVPropVideoFramerateFps), 60.0);
    EXPECT_EQ(mSource->GetSizeProperty(kKTAVPropVideoSize), (KTCSizeInteger{1920, 1080}));
    EXPECT_TRUE(mSource->HasVideo());
    EXPECT_FALSE(mSource->HasAudio());
    EXPECT_EQ(mSource->GetSourceType(), 7);
}

TEST_F(KTAVSourceVideoTestTest, RateAndSizeAreTheSourcesVideoRateAndSize)
{
    mSource->SetDoubleProperty(kKTAVPropTestSignalFramerateFps, 30.0);
    mSource->SetSizeProperty(kKTAVPropTestSignalVideoSize, KTCSizeInteger{1280, 720});
    EXPECT_DOUBLE_EQ(mSource->GetDoubleProperty(kKTAVPropVideoFramerateFps), 30.0);
    EXPECT_EQ(mSource->GetSizeProperty(kKTAVPropVideoSize), (KTCSizeInteger{1280, 720}));
    EXPECT_EQ(mSource->GetSizeProperty(kKTAVPropTestSignalVideoSize), (KTCSizeInteger{1280, 720}));
}

TEST_F(KTAVSourceVideoTestTest, CompressionIsAFourCCOfFourCharactersAndTheStrideFollowsTheWidth)
{
    struct Case {
        std::string written;
        std::string read;
        int32_t strideAt1280;
    };
    // The stride is that of the first plane: NV12 has 1 byte a pixel there and gives 1280, P010
    // has 2 and gives 2560, RGB6 has 8 and gives 10240. H264 is accepted as a code but has no
    // stride. Text that is not four characters long reads back as four blanks.
    for (const Case& c : {Case{"UYVY", "UYVY", 2560}, Case{"NV12", "NV12", 1280}, Case{"P010", "P010", 2560},
                          Case{"RGB3", "RGB3", 3840}, Case{"RGB6", "RGB6", 10240}, Case{"RGBA", "RGBA", 5120},
                          Case{"H264", "H264", 0}, Case{"UYV", "    ", 0}, Case{"", "    ", 0},
                          Case{"UYVY2", "    ", 0}}) {
        SCOPED_TRACE(c.written);
        mSource->SetStringProperty(kKTAVPropTestSignalCompression, c.written);
        EXPECT_EQ(mSource->GetStringProperty(kKTAVPropTestSignalCompression), c.read);
        mSource->SetSizeProperty(kKTAVPropTestSignalVideoSize, KTCSizeInteger{1280, 720});
        EXPECT_EQ(mSource->GetFormat().mStride, c.strideAt1280);
        // Back to 1920, so that 1280 is a change again in the next case and its stride cannot be
        // left over from this one.
        mSource->SetSizeProperty(kKTAVPropTestSignalVideoSize, KTCSizeInteger{1920, 1080});
    }
}

TEST_F(KTAVSourceVideoTestTest, OnlyTypeZeroHasAGenerator)
{
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVVideoFrameGeneratorSimple>(KTAVSourceVideoTest::CreateVideoFrameGenerator(0)));
    EXPECT_FALSE(KTAVSourceVideoTest::CreateVideoFrameGenerator(1));
    mSource->SetIntProperty(kKTAVPropTestSignalVideoType, 1);
    // The number is kept although no generator goes with it.
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropTestSignalVideoType), 1);
}

} // namespace
