/*
 * Tests the preview sink as a parent unit: Init gives it a video renderer of type 3 and an audio
 * renderer of type 5, state changes on the sink reach both, and Deinit unregisters both. The
 * fixture makes the sink, looks its renderers up through KTAVManager and calls the sink's
 * receiving method directly. A new sink is paused, so a test has to set it running before a buffer
 * is accepted.
 */
#include "engine/sinks/KTAVSinkAudioRendererAudioUnit.h"
#include "engine/sinks/KTAVSinkPreview.h"
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"
#include "tests/engine/sinks/KTAVSinksTest.h"
#include "tests/support/KTAVTestUnits.h"

namespace {

class KTAVSinkPreviewTest : public KTAVSinksTest {
protected:
    // A wrong code is recorded without stopping the helper, and casting a null unit gives null, so
    // callers assert the pointer before they use it.
    std::shared_ptr<KTAVSinkPreview> MakePreview(int32_t expected = KTAVResult::Ok)
    {
        KTAVUnitPtr unit;
        EXPECT_EQ(MakeSink(1, unit).GetCode(), expected);
        return std::dynamic_pointer_cast<KTAVSinkPreview>(unit);
    }
    // The result of the lookup is dropped, so the caller has to check the returned pointer.
    KTAVUnitPtr Renderer(const KTAVUnitPtr& preview, int32_t type)
    {
        KTAVUnitPtr renderer;
        KTAVManager::GetInstance()->FindSink(type, renderer, preview, std::string());
        return renderer;
    }
    // The same number selects the pin and is passed as the index, so 2 asks for one past the video
    // pin 0 and the audio pin 1.
    int32_t Deliver(const std::shared_ptr<KTAVSinkPreview>& preview, int pin, const KTAVMediaBufferPtr& buffer)
    {
        return preview->InputMediaBufferReceived(preview->GetInputPin(pin), pin, buffer).GetCode();
    }
    std::shared_ptr<KTAVVideoBuffer> Picture()
    {
        return OnGPU(ColourPicture(VideoFormat(KTAVMakeFourCC("NV12"), 64, 36), 0, 0, 255));
    }
};

TEST_F(KTAVSinkPreviewTest, InitMakesTheTwoRenderersAsItsChildrenWithItsDescriptor)
{
    auto preview = MakePreview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetFriendlyName(), "KTAVSinkPreview");
    EXPECT_EQ(preview->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_TRUE(preview->AcceptsVideo());
    EXPECT_TRUE(preview->AcceptsAudio());
    EXPECT_FALSE(preview->GetBoolProperty("Alternative Audio Renderer"));
    EXPECT_FALSE(preview->GetBoolProperty("Alternative Video Renderer"));
    EXPECT_EQ(preview->GetInputPin(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
    EXPECT_EQ(preview->GetInputPin(1)->GetQueueMode(), KTAVPinQueueModePassthrough);

    auto video = std::dynamic_pointer_cast<KTAVSinkVideoRendererMetal>(Renderer(preview, 3));
    auto audio = std::dynamic_pointer_cast<KTAVSinkAudioRendererAudioUnit>(Renderer(preview, 5));
    ASSERT_TRUE(video);
    ASSERT_TRUE(audio);
    EXPECT_TRUE(video->IsDirectlyOwnedBy(preview));
    EXPECT_EQ(video->GetDescriptor().context, reinterpret_cast<uintptr_t>(mHost.get()));
    EXPECT_EQ(audio->GetDescriptor().context, reinterpret_cast<uintptr_t>(mHost.get()));

    // Its state changes reach the renderers.
    ASSERT_TRUE(preview->SetUnitState(KTAVUnitStateRunning).Succeeded());
    EXPECT_EQ(video->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(audio->GetUnitState(), KTAVUnitStateRunning);
    ASSERT_TRUE(preview->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_EQ(audio->GetUnitState(), KTAVUnitStatePaused);

    preview->Deinit();
    // The local pointers keep both renderers alive after Deinit, so their state can still be read
    // here.
    EXPECT_FALSE(IsRegistered(video));
    EXPECT_FALSE(IsRegistered(audio));
    EXPECT_FALSE(video->IsInitialized());
    EXPECT_FALSE(audio->IsInitialized());
}

TEST_F(KTAVSinkPreviewTest, BuffersAreHandedOnOnlyWhileRunningAndOnlyOnTheTwoPins)
{
    auto preview = MakePreview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(Deliver(preview, 0, Picture()), KTAVResult::ErrInvalidState);
    ASSERT_TRUE(preview->SetUnitState(KTAVUnitStateRunning).Succeeded());
    EXPECT_EQ(Deliver(preview, 2, Picture()), KTAVResult::ErrInvalidState);
    // The video renderer's pin is threaded: the hand-over only queues.
    EXPECT_EQ(Deliver(preview, 0, Picture()), KTAVResult::Ok);
    preview->Deinit();
    // A sink that was shut down answers differently from a paused one, which gave ErrInvalidState
    // above.
    EXPECT_EQ(Deliver(preview, 0, Picture()), KTAVResult::ErrNotInitialized);
}

TEST_F(KTAVSinkPreviewTest, ARendererThatCannotBeMadeFailsInitAndLeavesNoRenderer)
{
    {
        // Without an audio renderer type the video renderer made first goes again.
        auto noAudio = KTAVScopedUnitType::Sink(5, nullptr, KTAVUnitTypeRegistry::Tier::Platform);
        // The type override has to be in force while the sink is made; the inner braces end it
        // before the units are examined.
        EXPECT_FALSE(MakePreview(KTAVResult::ErrUnknownUnit));
    }
    // Only the pipeline itself may be left in its own tree, so a video renderer left registered
    // under it would fail here.
    for (const KTAVUnitPtr& unit : KTAVManager::GetInstance()->GetAllUnits())
        EXPECT_TRUE(unit == mPipeline || !unit->IsOwnedBy(mPipeline)) << unit->GetFriendlyName();

}

} // namespace
