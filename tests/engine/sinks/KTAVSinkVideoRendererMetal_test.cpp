#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVPropertyKVPair.h"
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"
#include "tests/engine/sinks/KTAVSinksTest.h"
#include "tests/support/KTAVTestDrawable.h"

namespace {

constexpr int32_t kMetalRendererType = 3;
constexpr int32_t kConverterFilterType = 3;

class KTAVSinkVideoRendererMetalTest : public KTAVSinksTest {
protected:
    void SetUp() override
    {
        KTAVSinksTest::SetUp();
        KTAVUnitPtr unit;
        ASSERT_EQ(MakeSink(kMetalRendererType, unit).GetCode(), KTAVResult::Ok);
        mRenderer = std::dynamic_pointer_cast<KTAVSinkVideoRendererMetal>(unit);
        ASSERT_TRUE(mRenderer);
        ASSERT_TRUE(mRenderer->SetUnitState(KTAVUnitStateRunning).Succeeded());
    }

    // One picture as the input pin's worker hands it on; the GPU's work is
    // done when this returns.
    int32_t Deliver(const KTAVMediaBufferPtr& buffer)
    {
        const int32_t code = mRenderer->InputMediaBufferReceived(mRenderer->GetInputPin(0), 0, buffer).GetCode();
        MTLSoftwareGPUTesting::WaitUntilIdle();
        return code;
    }
    uint64_t Presents() const { return CAMetalLayerTesting::GetPresentCount(*MetalLayer()); }
    std::shared_ptr<KTAVVideoBuffer> White(int32_t aspectX = 16, int32_t aspectY = 9)
    {
        return OnGPU(ColourPicture(VideoFormat(KTAVMakeFourCC("NV12"), 64, 48, aspectX, aspectY), 255, 255, 255));
    }
    // The host layer given, the Metal layer placed and one picture drawn.
    void PlaceLayer()
    {
        GiveHostLayer();
        Deliver(White());
        mLoop.RunPending();
    }

    std::shared_ptr<KTAVSinkVideoRendererMetal> mRenderer;
};

TEST_F(KTAVSinkVideoRendererMetalTest, InitLeavesItPausedWithItsConverterAndGPU)
{
    auto renderer = std::make_shared<KTAVSinkVideoRendererMetal>(KTAVSinkCreationDescriptor{3, 0, false, false});
    EXPECT_EQ(renderer->GetFriendlyName(), "KTAVSinkVideoRendererMetal");
    renderer->SetOwner(mPipeline);
    ASSERT_EQ(renderer->Init().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(renderer->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_TRUE(renderer->AcceptsVideo());
    EXPECT_FALSE(renderer->AcceptsAudio());
    KTAVUnitPtr converter;
    ASSERT_TRUE(KTAVManager::GetInstance()->FindFilter(kConverterFilterType, converter, renderer, std::string())
                    .Succeeded());
    EXPECT_EQ(converter->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_TRUE(converter->GetBoolProperty(kKTAVPropOutputGPUBuffers));
    EXPECT_EQ(converter->GetIntProperty(kKTAVPropGPUID), 0);
    // Deinit releases the converter.
    renderer->Deinit();
    EXPECT_FALSE(IsRegistered(converter));
    EXPECT_FALSE(converter->IsInitialized());
}

TEST_F(KTAVSinkVideoRendererMetalTest, WithoutMetalGPUInitFailsAndReleasesTheConverter)
{
    auto pipeline = std::make_shared<KTAVTestPipeline>();
    ASSERT_TRUE(KTAVManager::GetInstance()->RegisterUnit(pipeline).Succeeded());
    KTAVUnitPtr unit;
    EXPECT_EQ(KTAVManager::GetInstance()
                  ->CreateSink(KTAVSinkCreationDescriptor{3, 0, false, false}, unit, pipeline, true)
                  .GetCode(),
              KTAVResult::ErrNullPointer);
    for (const KTAVUnitPtr& registered : KTAVManager::GetInstance()->GetAllUnits())
        EXPECT_TRUE(registered == pipeline || !registered->IsOwnedBy(pipeline)) << registered->GetFriendlyName();
}

TEST_F(KTAVSinkVideoRendererMetalTest, FramesWaitForAHostLayerThenTheLayerIsPlacedOnTheMainQueue)
{
    // No host layer: every picture is dropped and nothing is drawn.
    EXPECT_EQ(Deliver(White()), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(Deliver(White()), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(Presents(), 0u);
    EXPECT_EQ(mRenderer->GetSizeProperty(kKTAVPropVideoRendererSize).width, 0);

    // The host layer arrives: the next picture places the layer, without
    // waiting for the main queue, and is drawn into a layer of no size yet.
    GiveHostLayer();
    mHost->setContentsScale(2.0);
    EXPECT_EQ(Deliver(White()), KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(MetalLayer()->superlayer());
    mLoop.RunPending();
    ASSERT_EQ(MetalLayer()->superlayer(), mHost);
    EXPECT_EQ(MetalLayer()->frame().size.width, 320);
    EXPECT_EQ(MetalLayer()->contentsScale(), 2.0);

    // The size follows the drawable one picture late.
    EXPECT_EQ(Deliver(White()), KTAVResult::Ok);
    EXPECT_EQ(Presents(), 1u);
    EXPECT_EQ(mRenderer->GetRendererSize().width, 0);
    EXPECT_EQ(Deliver(White()), KTAVResult::Ok);
    EXPECT_EQ(mRenderer->GetRendererSize().width, 640);
    EXPECT_EQ(mRenderer->GetRendererSize().height, 360);
    // Placed once only.
    EXPECT_EQ(mHost->sublayers().size(), 1u);
}

TEST_F(KTAVSinkVideoRendererMetalTest, ALayerThatHasASuperlayerStaysWhereItIs)
{
    auto elsewhere = CALayer::layer();
    elsewhere->addSublayer(MetalLayer());
    MetalLayer()->setFrame(CGRectMake(0, 0, 32, 18));
    GiveHostLayer();
    EXPECT_EQ(Deliver(White()), KTAVResult::Ok);
    mLoop.RunPending();
    EXPECT_EQ(MetalLayer()->superlayer(), elsewhere);
    EXPECT_TRUE(mHost->sublayers().empty());
}

TEST_F(KTAVSinkVideoRendererMetalTest, PicturesKeepTheirAspectWithBlackBars)
{
    PlaceLayer();
    const struct {
        int32_t aspectX;
        int32_t aspectY;
        // A pixel in the bars and one in the picture, in the 320 x 180 drawable.
        int32_t barX, barY, pictureX, pictureY;
    } cases[] = {
        // 4:3 fills the height: 240 wide, bars of 40 left and right.
        {4, 3, 20, 90, 45, 90},
        {4, 3, 300, 90, 275, 90},
        // 21:9 fills the width: about 137 high, bars of about 21 above and below.
        {21, 9, 160, 10, 160, 30},
        {21, 9, 160, 170, 160, 150},
        // 16:9 fills it all.
        {16, 9, -1, -1, 2, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.aspectX) + ":" + std::to_string(test.aspectY));
        ASSERT_EQ(Deliver(White(test.aspectX, test.aspectY)), KTAVResult::Ok);
        const KTAVTestDrawable drawable = KTAVTestDrawable::FromLayer(*MetalLayer());
        ASSERT_EQ(drawable.width, 320);
        ASSERT_EQ(drawable.height, 180);
        if (test.barX >= 0) {
            const uint8_t* bar = drawable.Pixel(test.barX, test.barY);
            EXPECT_LE(bar[0] + bar[1] + bar[2], 3);
            EXPECT_EQ(bar[3], 255);
        }
        const uint8_t* inside = drawable.Pixel(test.pictureX, test.pictureY);
        EXPECT_GE(inside[0], 250);
        EXPECT_GE(inside[1], 250);
        EXPECT_GE(inside[2], 250);
    }
}

TEST_F(KTAVSinkVideoRendererMetalTest, AFourCCWithoutShaderDrawsTheDebugPicture)
{
    PlaceLayer();
    // A GPU picture of a layout the GPU object has no shader for.
    const auto picture = KTAVVideoBuffer::GetVideoBuffer_GPU("p010", VideoFormat(KTAVMakeFourCC("P010"), 64, 36), 0,
                                                             KTAVBufferGPUConfig::GPUBufferTypeDefault, nullptr, 0);
    ASSERT_TRUE(picture);
    ASSERT_EQ(Deliver(picture), KTAVResult::Ok);
    const KTAVTestDrawable drawn = KTAVTestDrawable::FromLayer(*MetalLayer());
    ASSERT_EQ(drawn.width, 320);
    // An 8 x 8 board of magenta and green cells over the picture's area.
    const auto isMagenta = [](const uint8_t* p) { return p[2] == 255 && p[1] == 0 && p[0] == 255; };
    const auto isGreen = [](const uint8_t* p) { return p[2] == 0 && p[1] == 255 && p[0] == 0; };
    const uint8_t* corner = drawn.Pixel(5, 5);
    ASSERT_TRUE(isMagenta(corner) || isGreen(corner));
    EXPECT_EQ(isMagenta(drawn.Pixel(45, 5)), isGreen(corner));
    EXPECT_EQ(isMagenta(drawn.Pixel(5, 27)), isGreen(corner));
    EXPECT_EQ(isMagenta(drawn.Pixel(45, 27)), isMagenta(corner));
}

TEST_F(KTAVSinkVideoRendererMetalTest, ResizingTheHostLayerRedrawsTheLastPictureAtTheNewSize)
{
    PlaceLayer();
    ASSERT_EQ(Deliver(White(4, 3)), KTAVResult::Ok);
    const uint64_t before = Presents();
    mHost->setBounds(CGRectMake(0, 0, 160, 160));
    mHost->layoutIfNeeded();
    MTLSoftwareGPUTesting::WaitUntilIdle();
    EXPECT_EQ(Presents(), before + 1);
    const KTAVTestDrawable drawable = KTAVTestDrawable::FromLayer(*MetalLayer());
    ASSERT_EQ(drawable.width, 160);
    ASSERT_EQ(drawable.height, 160);
    // 4:3 in a square fills the width: bars above and below.
    EXPECT_LE(drawable.Pixel(80, 5)[2], 1);
    EXPECT_GE(drawable.Pixel(80, 80)[2], 250);
}

TEST_F(KTAVSinkVideoRendererMetalTest, RefusalsAndWhatItDoesNotTake)
{
    PlaceLayer();
    EXPECT_EQ(mRenderer->PushAudioBuffer(White()).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(Deliver(nullptr), KTAVResult::ErrNullPointer);
    // A property the renderer lacks, as the pipeline sets it, goes to the
    // missing-property path and changes nothing.
    const KVCMap* map = mRenderer->GetPropertyMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->count(kKTAVPropAutoSelectGPU), 0u);
    EXPECT_EQ(map->count(kKTAVPropVideoRendererSize), 1u);
    KTAVPropertyKVPair pair(KVCPropertyTypeBool, kKTAVPropAutoSelectGPU);
    pair.value.boolValue = false;
    EXPECT_EQ(mRenderer->SetMissingProperty(pair).GetCode(), KTAVResult::ErrNotFound);
    mRenderer->SetBoolProperty(kKTAVPropAutoSelectGPU, false);
    EXPECT_EQ(map->count(kKTAVPropAutoSelectGPU), 0u);

    ASSERT_TRUE(mRenderer->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_EQ(Deliver(White()), KTAVResult::ErrInvalidState);
    EXPECT_EQ(mRenderer->PushVideoBuffer(White()).GetCode(), KTAVResult::ErrInvalidState);
    mRenderer->Deinit();
    EXPECT_EQ(Deliver(White()), KTAVResult::ErrNotInitialized);
    // Pictures from anyone but its converter are refused.
    EXPECT_EQ(mRenderer->ReceiveMediaBuffer(mPipeline, White()).GetCode(), KTAVResult::ErrNotInitialized);
}

} // namespace
