// The file player and its source's HDR detection: giving the player a file
// makes the detection decide at once, without waiting out its window.

#include "engine/processing/HDRHandler.h"
#include "engine/processing/HDRHandlerFactory.h"
#include "engine/processing/testing/HDRHandlerTesting.h"
#include "tests/engine/recording/FilePlayerFixture.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// A player on a platform whose decoder takes HDR input, so that its source
// runs HDR detection.
class CHDRFilePlayer final : public KTAVSourceFilePlayer {
public:
    CHDRFilePlayer() : KTAVSourceFilePlayer(KTAVSourceCreationDescriptor{}) {}
    bool GetSupportsHDRAsInput() const override { return true; }
};

class KTAVSourceFilePlayerHDRTest : public FilePlayerFixture {
protected:
    void SetUp() override
    {
        FilePlayerFixture::SetUp();
        // A pass every ten minutes unless triggered; a trigger is seen within 10 ms.
        HDRHandlerTesting::SetPassTiming(std::chrono::minutes(10), std::chrono::milliseconds(10));
        HDRHandlerFactory::Install();
    }
    void TearDown() override
    {
        FilePlayerFixture::TearDown();
        KTAVHDRHandlerFactoryInterface::Install(nullptr);
        HDRHandlerTesting::SetPassTiming(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    }
    int64_t Passes() const
    {
        const HDRHandler* handler = mPlayer->GetHDRHandler();
        return handler != nullptr ? handler->GetPassCount() : -1;
    }
};

TEST_F(KTAVSourceFilePlayerHDRTest, SettingAFileTriggersTheDetection)
{
    CTestMP4Writer::Recording av;
    av.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    CTestMP4Writer::WriteRecording(mHome.Path("recorded.mp4"), av);

    mPlayer = std::make_shared<CHDRFilePlayer>();
    mPlayer->SetOwner(mPipeline);
    mManager->RegisterUnit(mPlayer);
    mPlayer->SetClock(mClock);
    ASSERT_TRUE(mPlayer->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_NE(mPlayer->GetHDRHandler(), nullptr);
    // The detection's first pass, at its start.
    ASSERT_TRUE(TestWaitUntil([&] { return Passes() == 1; }));

    mPlayer->SetFilePath(mHome.Path("recorded.mp4"));
    EXPECT_TRUE(TestWaitUntil([&] { return Passes() == 2; }));
    EXPECT_FALSE(mPlayer->GetIsHDR());
}

} // namespace
