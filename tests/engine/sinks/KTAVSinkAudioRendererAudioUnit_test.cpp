/*
 * Checks the renderer sink up to the point where it would create an output unit: how property
 * values are limited, which code each state gives, and which buffers are refused. Deliver feeds
 * input pin 0 as an upstream unit would and hands back the bare result code.
 * AudioToolboxTesting::GetLiveUnits is the witness that nothing was created on the way. A buffer
 * is judged on its own merits only after Init and then Run, so tests of refused buffers need both
 * calls first.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/sinks/KTAVSinkAudioRendererAudioUnit.h"
#include "tests/engine/sinks/KTAVSinksTest.h"
#include "tests/support/KTAVUnitHarness.h"

#include <limits>

namespace {

class KTAVSinkAudioRendererAudioUnitTest : public KTAVSinksTest {
protected:
    KTAVSinkAudioRendererAudioUnitTest() : mRenderer(KTAVSinkCreationDescriptor{5, 0, false, false}) {}

    void TearDown() override
    {
        // Runs before the base fixture's teardown, so the sink is already shut down when that
        // begins.
        mRenderer.Deinit();
        KTAVSinksTest::TearDown();
    }

    int32_t Deliver(const KTAVMediaBufferPtr& buffer)
    {
        return mRenderer->InputMediaBufferReceived(mRenderer.In(0), 0, buffer).GetCode();
    }
    std::shared_ptr<KTAVAudioBuffer> Stereo()
    {
        return Block(AudioFormat(48000, 2), 1024, [](uint32_t, uint32_t) { return 0.25f; });
    }

    KTAVUnitHarness<KTAVSinkAudioRendererAudioUnit> mRenderer;
};

TEST_F(KTAVSinkAudioRendererAudioUnitTest, PropertiesKeepSaneValues)
{
    EXPECT_EQ(mRenderer->GetFriendlyName(), "KTAVSinkAudioRendererAudioUnit");
    EXPECT_EQ(mRenderer->GetDoubleProperty(kKTAVPropAudioVolume), 1.0);
    EXPECT_FALSE(mRenderer->GetBoolProperty(kKTAVPropAudioMute));
    EXPECT_EQ(mRenderer->GetStringProperty(kKTAVPropDevicePath), "");
    EXPECT_EQ(mRenderer->GetIntProperty(kKTAVPropAudioBufferSizeFrames), 1000);

    // Volumes are limited to 0..1, so 1.5 reads back as 1.0 and -0.5 as 0.0. NaN has its own row
    // because every ordered comparison with it is false, and a limit built from comparisons alone
    // could let it through.
    const struct {
        double set;
        double read;
    } volumes[] = {{1.5, 1.0}, {-0.5, 0.0}, {0.25, 0.25}, {std::nan(""), 0.0}, {0.0, 0.0}, {1.0, 1.0}};
    for (const auto& volume : volumes) {
        mRenderer->SetDoubleProperty(kKTAVPropAudioVolume, volume.set);
        EXPECT_EQ(mRenderer->GetDoubleProperty(kKTAVPropAudioVolume), volume.read) << volume.set;
    }

    // A size of 0 or less (or past 32 bits) would break the backlog rule: the
    // old value stays.
    const struct {
        int64_t set;
        int64_t read;
    } sizes[] = {{512, 512}, {0, 512}, {-1, 512}, {int64_t{1} << 32, 512}, {1, 1}, {2048, 2048}};
    // The rows share one sink and run in order: the refused 0, -1 and 2^32 read back the 512
    // stored by the first row. Cut to 32 bits, 2^32 would be 0, so the range has to be checked on
    // the 64-bit value.
    for (const auto& size : sizes) {
        mRenderer->SetIntProperty(kKTAVPropAudioBufferSizeFrames, size.set);
        EXPECT_EQ(mRenderer->GetIntProperty(kKTAVPropAudioBufferSizeFrames), size.read) << size.set;
    }

    mRenderer->SetStringProperty(kKTAVPropDevicePath, "41 speakers");
    EXPECT_EQ(mRenderer->GetStringProperty(kKTAVPropDevicePath), "41 speakers");
    mRenderer->SetBoolProperty(kKTAVPropAudioMute, true);
    EXPECT_TRUE(mRenderer->GetBoolProperty(kKTAVPropAudioMute));
    // Nothing is made by setting properties.
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
}

TEST_F(KTAVSinkAudioRendererAudioUnitTest, NothingIsMadeUntilABufferArrivesWhileRunning)
{
    EXPECT_EQ(Deliver(Stereo()), KTAVResult::ErrNotInitialized);
    ASSERT_EQ(mRenderer.Init().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mRenderer->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mRenderer.In(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
    EXPECT_FALSE(mRenderer->AcceptsVideo());
    EXPECT_TRUE(mRenderer->AcceptsAudio());
    EXPECT_EQ(mRenderer->PushVideoBuffer(Stereo()).GetCode(), KTAVResult::ErrNoData);

    // While Paused the entrance decides the code: the pin path gives ErrInvalidOperation, the
    // direct push ErrInvalidState.
    EXPECT_EQ(Deliver(Stereo()), KTAVResult::ErrInvalidOperation);
    EXPECT_EQ(mRenderer->PushAudioBuffer(Stereo()).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());

    ASSERT_TRUE(mRenderer.Run().Succeeded());
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
    EXPECT_EQ(Deliver(nullptr), KTAVResult::ErrNullPointer);
    // A picture is not null but is no audio buffer either, and it gets the same code as a null
    // one.
    EXPECT_EQ(Deliver(OnGPU(ColourPicture(VideoFormat(KTAVMakeFourCC("NV12"), 64, 32), 1, 2, 3))),
              KTAVResult::ErrNullPointer);
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
}

TEST_F(KTAVSinkAudioRendererAudioUnitTest, MoreThanSixtyFourChannelsAreRefused)
{
    ASSERT_TRUE(mRenderer.Init().Succeeded());
    ASSERT_TRUE(mRenderer.Run().Succeeded());
    // 65 is the first count past the limit. Both layouts are tried because planar sound needs a
    // buffer per channel and interleaved sound only one.
    for (const bool planar : {true, false}) {
        SCOPED_TRACE(planar ? "planar" : "interleaved");
        EXPECT_EQ(Deliver(Block(AudioFormat(48000, 65, planar), 16, [](uint32_t, uint32_t) { return 0.0f; })),
                  KTAVResult::ErrInvalidFormat);
        EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
    }
}

} // namespace
