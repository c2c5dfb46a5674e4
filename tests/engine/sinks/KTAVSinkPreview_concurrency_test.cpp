// The preview sink re-initialised in the background when a renderer choice
// changes.

#include "engine/sinks/KTAVSinkPreview.h"
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"
#include "tests/engine/sinks/KTAVSinksTest.h"
#include "tests/support/TestWaitUntil.h"

namespace {

class KTAVSinkPreviewReinitTest : public KTAVSinksTest {};

TEST_F(KTAVSinkPreviewReinitTest, SoundGoesThroughToTheAudioRendererOnTheDeliveringThread)
{
    KTAVUnitPtr unit;
    ASSERT_EQ(MakeSink(1, unit).GetCode(), KTAVResult::Ok);
    auto preview = std::dynamic_pointer_cast<KTAVSinkPreview>(unit);
    ASSERT_TRUE(preview->SetUnitState(KTAVUnitStateRunning).Succeeded());
    const auto block = Block(AudioFormat(48000, 2), 960, [](uint32_t, uint32_t) { return 0.5f; });
    // Pushed as the processor's audio thread does: both pins pass it through,
    // so the renderer has made its units when the push returns.
    ASSERT_EQ(preview->PushAudioBuffer(block).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(AudioToolboxTesting::GetLiveUnits().size(), 2u);
    AudioToolboxTesting::StepSlices(1);
    const std::vector<float> played = AudioToolboxTesting::TakeRecordedSamples();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), 0.5f);
    // Pausing the preview sink pauses the renderer, which disposes of them.
    ASSERT_TRUE(preview->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_TRUE(AudioToolboxTesting::GetLiveUnits().empty());
    preview->Deinit();
}

TEST_F(KTAVSinkPreviewReinitTest, TheAlternativeVideoRendererFailsInitAndTheFirstComesBack)
{
    KTAVUnitPtr unit;
    ASSERT_EQ(MakeSink(1, unit).GetCode(), KTAVResult::Ok);
    auto preview = std::dynamic_pointer_cast<KTAVSinkPreview>(unit);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->SetUnitState(KTAVUnitStateRunning).Succeeded());
    const auto picture = OnGPU(ColourPicture(VideoFormat(KTAVMakeFourCC("NV12"), 64, 36), 255, 0, 0));

    // The background re-initialisation holds the sink until it is done.
    const long idle = preview.use_count();
    const auto settled = [&] { return preview.use_count() == idle; };

    // Type 4 has no unit: the background Init fails and the sink stays down.
    preview->SetBoolProperty("Alternative Video Renderer", true);
    EXPECT_TRUE(preview->IsAlternativeVideoRendererSelected());
    ASSERT_TRUE(TestWaitUntil(settled));
    EXPECT_FALSE(preview->IsInitialized());
    EXPECT_EQ(preview->InputMediaBufferReceived(preview->GetInputPin(0), 0, picture).GetCode(),
              KTAVResult::ErrNotInitialized);
    KTAVUnitPtr renderer;
    EXPECT_FALSE(KTAVManager::GetInstance()->FindSink(3, renderer, preview, std::string()).Succeeded());
    EXPECT_FALSE(KTAVManager::GetInstance()->FindSink(5, renderer, preview, std::string()).Succeeded());

    // Back to the Metal renderer: initialised again with both renderers; the
    // re-initialisation then gives back the state it found (Uninitialized).
    preview->SetBoolProperty("Alternative Video Renderer", false);
    ASSERT_TRUE(TestWaitUntil(settled));
    EXPECT_EQ(preview->GetUnitState(), KTAVUnitStateUninitialized);
    ASSERT_TRUE(KTAVManager::GetInstance()->FindSink(3, renderer, preview, std::string()).Succeeded());
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVSinkVideoRendererMetal>(renderer));
    EXPECT_TRUE(KTAVManager::GetInstance()->FindSink(5, renderer, preview, std::string()).Succeeded());
    preview->Deinit();
}

} // namespace
