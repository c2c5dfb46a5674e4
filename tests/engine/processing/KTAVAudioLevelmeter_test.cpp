#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVAudioLevelmeter.h"
#include "tests/engine/processing/KTAVAudioTestBlocks.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class KTAVAudioLevelmeterTest : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }
    void Start()
    {
        ASSERT_EQ(mMeter.Init().GetCode(), KTAVResult::Ok);
        ASSERT_TRUE(mMeter.Run().Succeeded());
    }
    double Channel1() { return mMeter->GetDoubleProperty(kKTAVPropAudioVULevelChannel1); }
    double Channel2() { return mMeter->GetDoubleProperty(kKTAVPropAudioVULevelChannel2); }

    KTAVUnitHarness<KTAVAudioLevelmeter> mMeter{KTAVFilterCreationDescriptor{10, false}};
};

TEST_F(KTAVAudioLevelmeterTest, ReadsZeroBeforeInitAndFortyEightDecibelsPerSecondAfter)
{
    EXPECT_EQ(mMeter->GetDoubleProperty(kKTAVPropAudioVULevelDecreaseValue), 0.0);
    EXPECT_EQ(Channel1(), 0.0);
    EXPECT_EQ(Channel2(), 0.0);
    Start();
    EXPECT_EQ(mMeter->GetDoubleProperty(kKTAVPropAudioVULevelDecreaseValue), 48.0);
    EXPECT_EQ(mMeter->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(mMeter->GetFilterType(), 10);
    EXPECT_EQ(mMeter->GetInputPin(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
}

TEST_F(KTAVAudioLevelmeterTest, FullScaleReadsZeroDecibelsAndSilenceAfterAResetReadsTheFloor)
{
    Start();
    ASSERT_TRUE(mMeter.Write(0, MakeConstantBlock(1.0f)).Succeeded());
    EXPECT_EQ(Channel1(), 0.0);
    EXPECT_EQ(Channel2(), 0.0);
    ASSERT_TRUE(mMeter.Write(0, MakeConstantBlock(2.0f)).Succeeded());
    // Over range: shown once, then the meters start again.
    EXPECT_NEAR(Channel1(), 6.02, 0.01);
    ASSERT_TRUE(mMeter.Write(0, MakeConstantBlock(0.0f)).Succeeded());
    EXPECT_EQ(Channel1(), -144.0);
    EXPECT_EQ(Channel2(), -144.0);
}

TEST_F(KTAVAudioLevelmeterTest, TheSamplesAreDealtToTheEightMetersInTurn)
{
    Start();
    // Four stereo frames: meter 0 sees the first left sample only, meter 1
    // the first right one; the louder left samples after it go to meters 2,
    // 4 and 6.
    ASSERT_TRUE(mMeter.Write(0, MakeFloatBlock({0.5f, 0.25f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f})).Succeeded());
    EXPECT_NEAR(Channel1(), 20.0 * std::log10(0.5), 1e-5);
    EXPECT_NEAR(Channel2(), 20.0 * std::log10(0.25), 1e-5);
    // Channel -1 is the mean of the eight held peaks.
    EXPECT_NEAR(mMeter->GetVULevel(-1), 20.0 * std::log10((0.5 + 0.25 + 3 * 0.9 + 3 * 0.1) / 8), 1e-5);
    // The dealing goes on across blocks: after three frames (six samples)
    // a block's first samples reach meters 6 and 7, its third meter 0. A
    // fast fall rate lets the earlier peak go first.
    mMeter->SetDoubleProperty(kKTAVPropAudioVULevelDecreaseValue, 1e9);
    ASSERT_TRUE(mMeter.Write(0, MakeFloatBlock({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})).Succeeded());
    ASSERT_TRUE(mMeter.Write(0, MakeFloatBlock({0.0f, 0.0f, 0.75f, 0.0f})).Succeeded());
    EXPECT_NEAR(Channel1(), 20.0 * std::log10(0.75), 1e-5);
}

TEST_F(KTAVAudioLevelmeterTest, MonoBlocksAreDealtAsTheyLieAndSixteenBitBlocksAreReadAsFloats)
{
    Start();
    // A mono block's samples fill the meters in turn like any other.
    ASSERT_TRUE(mMeter.Write(0, MakeFloatBlock({0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f}, 1)).Succeeded());
    EXPECT_NEAR(Channel1(), 20.0 * std::log10(0.5), 1e-5);
    EXPECT_NEAR(Channel2(), 20.0 * std::log10(0.25), 1e-5);

    // 16-bit samples are turned into floats first: their bytes read as
    // floats would give nonsense levels.
    mMeter.Deinit();
    Start();
    const auto block = MakeInt16Block({16384, 8192, 16384, 8192, 16384, 8192, 16384, 8192});
    ASSERT_TRUE(mMeter.Write(0, block).Succeeded());
    EXPECT_NEAR(Channel1(), -6.02, 0.01);
    EXPECT_NEAR(Channel2(), -12.04, 0.01);
    EXPECT_EQ(block->GetAudioFormat()->GetSampleType(), KTAVAudioSampleTypeInt16);
}

TEST_F(KTAVAudioLevelmeterTest, OtherBuffersAreAcceptedAndIgnoredAndStatesAreChecked)
{
    EXPECT_EQ(mMeter->InputMediaBufferReceived(nullptr, 0, MakeConstantBlock(1.0f)).GetCode(),
              KTAVResult::ErrNotInitialized);
    ASSERT_EQ(mMeter.Init().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mMeter->InputMediaBufferReceived(nullptr, 0, MakeConstantBlock(1.0f)).GetCode(),
              KTAVResult::ErrInvalidState);
    ASSERT_TRUE(mMeter.Run().Succeeded());
    EXPECT_EQ(mMeter->InputMediaBufferReceived(nullptr, 0, KTAVTestMediaBuffer::Make(3)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mMeter->InputMediaBufferReceived(nullptr, 0, nullptr).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Channel1(), -144.0);
    // The block is consumed: the output pin gets nothing.
    auto& out = mMeter.Collect(0);
    ASSERT_TRUE(mMeter.Write(0, MakeConstantBlock(0.5f)).Succeeded());
    EXPECT_EQ(out.Count(), 0u);
}

TEST_F(KTAVAudioLevelmeterTest, ANegativeFallRateIsIgnoredAndDeinitDropsTheProcessor)
{
    Start();
    mMeter->SetDoubleProperty(kKTAVPropAudioVULevelDecreaseValue, 20.0);
    mMeter->SetDoubleProperty(kKTAVPropAudioVULevelDecreaseValue, -5.0);
    EXPECT_EQ(mMeter->GetDoubleProperty(kKTAVPropAudioVULevelDecreaseValue), 20.0);
    mMeter.Deinit();
    EXPECT_EQ(mMeter->GetDoubleProperty(kKTAVPropAudioVULevelDecreaseValue), 0.0);
    EXPECT_EQ(mMeter->GetVULevel(8), 0.0);
}

} // namespace
