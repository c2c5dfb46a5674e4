#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/testing/KTAVGPUMetalTesting.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "tests/engine/processing/KTAVVideoUnitTest.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

namespace {

class KTAVVideoBufferConverterTest : public KTAVVideoUnitTest {
protected:
    KTAVVideoBufferConverterTest() : mConverter(KTAVFilterCreationDescriptor{3, false}) {}

    void TearDown() override
    {
        mConverter.Deinit();
        KTAVVideoUnitTest::TearDown();
    }

    // Initialised and Running, delivering to mOut; "Output GPU Buffers" and
    // "HDR to SDR (Enable)" as given.
    void Start(bool outputGPU, bool hdrToSDR = false)
    {
        ASSERT_TRUE(mConverter.Init().Succeeded());
        mOut = &mConverter.Collect(0);
        mConverter->SetBoolProperty(kKTAVPropOutputGPUBuffers, outputGPU);
        mConverter->SetBoolProperty(kKTAVPropHDRToSDREnable, hdrToSDR);
        ASSERT_TRUE(mConverter.Run().Succeeded());
    }

    // One frame through the converter, as the input pin's worker hands it on.
    int32_t Convert(const KTAVMediaBufferPtr& frame)
    {
        return mConverter->InputMediaBufferReceived(mConverter.In(0), 0, frame).GetCode();
    }

    std::shared_ptr<KTAVVideoBuffer> Last()
    {
        const auto deliveries = mOut->Deliveries();
        return deliveries.empty() ? nullptr : std::dynamic_pointer_cast<KTAVVideoBuffer>(deliveries.back().buffer);
    }

    KTAVUnitHarness<KTAVVideoBufferConverter> mConverter;
    KTAVTestReceiver* mOut = nullptr;
};

TEST_F(KTAVVideoBufferConverterTest, TheRAMPathPassesRAMFramesAndDownloadsGPUFrames)
{
    Start(false);
    auto ram = Picture(1000, 4);
    EXPECT_EQ(Convert(ram), KTAVResult::Ok);
    EXPECT_EQ(Last(), ram);

    auto gpu = OnGPU(Picture(2000, 5, Format(KTAVMakeFourCC("BGRA"))), kGPUB);
    EXPECT_EQ(Convert(gpu), KTAVResult::Ok);
    auto out = Last();
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->IsGPUBuffer());
    EXPECT_EQ(out->GetVideoFormat()->mFourCC, KTAVMakeFourCC("BGRA"));
    EXPECT_EQ(out->GetVideoFormat()->mWidth, 64);
    EXPECT_EQ(out->GetVideoFormat()->mHeight, 32);
    EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), 2000);
    EXPECT_EQ(out->GetDuration().GetMicroseconds(), 16667);
    EXPECT_EQ(Bytes(out), Bytes(Picture(0, 5, Format(KTAVMakeFourCC("BGRA")))));
    EXPECT_EQ(mOut->Count(), 2u);
}

TEST_F(KTAVVideoBufferConverterTest, ARAMFrameGetsItsColourBeforeTheUploadAndItsHoldersSeeIt)
{
    const struct {
        int32_t arriving;
        bool hdrToSDR;
        int64_t primaries;
        int32_t uploaded;
    } cases[] = {{0, false, 0, 709}, {0, true, 0, 2020}, {601, false, 0, 601},
                 {2020, false, 601, 601}, {0, true, 601, 601}};
    ASSERT_TRUE(mConverter.Init().Succeeded());
    mOut = &mConverter.Collect(0);
    ASSERT_TRUE(mConverter->SetGPU(kGPUA).Succeeded());
    ASSERT_TRUE(mConverter.Run().Succeeded());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arriving << " " << c.hdrToSDR << " " << c.primaries);
        mConverter->SetBoolProperty(kKTAVPropHDRToSDREnable, c.hdrToSDR);
        mConverter->SetIntProperty(kKTAVPropVideoColorPrimaries, c.primaries);
        auto frame = Picture(3000, 6, Format(KTAVMakeFourCC("NV12"), c.arriving));
        ASSERT_EQ(Convert(frame), KTAVResult::Ok);
        auto out = Last();
        EXPECT_TRUE(out->IsGPUBuffer());
        EXPECT_EQ(StorageGPU(out), kGPUA);
        EXPECT_EQ(out->GetVideoFormat()->mColorValue, c.uploaded);
        EXPECT_EQ(frame->GetVideoFormat()->mColorValue, c.uploaded);
        EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), 3000);
    }
}

TEST_F(KTAVVideoBufferConverterTest, FramesOnTheConvertersGPUPassAndOthersAreBroughtOver)
{
    Start(true);
    ASSERT_TRUE(mConverter->SetGPU(kGPUA).Succeeded());
    auto mine = OnGPU(Picture(0, 1, Format(KTAVMakeFourCC("NV12"), 0)), kGPUA);
    EXPECT_EQ(Convert(mine), KTAVResult::Ok);
    EXPECT_EQ(Last(), mine);
    EXPECT_EQ(mine->GetVideoFormat()->mColorValue, 0);

    // From GPU B: downloaded with one handle on B, kept for later frames.
    for (int64_t t : {int64_t{1000}, int64_t{2000}}) {
        auto theirs = OnGPU(Picture(t, 8), kGPUB);
        EXPECT_EQ(Convert(theirs), KTAVResult::Ok);
        auto out = Last();
        EXPECT_EQ(StorageGPU(out), kGPUA);
        EXPECT_EQ(Bytes(out), Bytes(Picture(0, 8)));
        EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), t);
        EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(1), 1);
    }
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 1);
}

TEST_F(KTAVVideoBufferConverterTest, HDRToSDRTakesTheGPUPathAndHandsTheParametersOver)
{
    Start(false, true);
    ASSERT_TRUE(mConverter->SetGPU(kGPUA).Succeeded());
    EXPECT_EQ(Convert(Picture(4000, 100)), KTAVResult::Ok);
    auto out = Last();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->IsGPUBuffer());
    EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), 4000);
    EXPECT_NE(Bytes(out), Bytes(Picture(0, 100)));
    const auto gpu = mEnvironment.GetGPU(kGPUA);
    EXPECT_EQ(KTAVGPUMetalTesting::GetLastToneMappingParameters(*gpu),
              (KTAVToneMappingParameters{6, 1, 1, 100.0, 16.0}));
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 2);

    mConverter->SetIntProperty(kKTAVPropHDRToSDRSourceOETF, 4);
    mConverter->SetIntProperty(kKTAVPropHDRToSDRAlgorithm, 2);
    mConverter->SetIntProperty(kKTAVPropHDRToSDRDisplayEOTF, 3);
    mConverter->SetDoubleProperty(kKTAVPropHDRToneMappingLuminanceRatio, 50.0);
    mConverter->SetDoubleProperty(kKTAVPropHDRToneMappingExposure, 8.0);
    EXPECT_EQ(Convert(Picture(5000)), KTAVResult::Ok);
    EXPECT_EQ(KTAVGPUMetalTesting::GetLastToneMappingParameters(*gpu),
              (KTAVToneMappingParameters{4, 2, 3, 50.0, 8.0}));

    // Off gives the tone-mapping handle back; writing off again does nothing.
    mConverter->SetBoolProperty(kKTAVPropHDRToSDREnable, false);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 1);
    mConverter->SetBoolProperty(kKTAVPropHDRToSDREnable, false);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 1);
    mConverter->SetBoolProperty(kKTAVPropHDRToSDREnable, true);
    EXPECT_EQ(Convert(Picture(6000)), KTAVResult::Ok);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 2);
}

TEST_F(KTAVVideoBufferConverterTest, FailedGPUStepsRefuseTheFrameAndTheNextOneGoesThrough)
{
    Start(true);
    ASSERT_TRUE(mConverter->SetGPU(kGPUA).Succeeded());
    const struct {
        size_t device;
        MTLSoftwareGPUOperation operation;
        bool fromGPUB;
        bool hdrToSDR;
    } cases[] = {{0, MTLSoftwareGPUOperation::CopyFromRAM, false, false},
                 {1, MTLSoftwareGPUOperation::CopyToRAM, true, false},
                 {0, MTLSoftwareGPUOperation::ConvertHDRToSDR, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.operation));
        mConverter->SetBoolProperty(kKTAVPropHDRToSDREnable, c.hdrToSDR);
        auto frame = c.fromGPUB ? OnGPU(Picture(0), kGPUB) : Picture(0);
        mOut->Clear();
        MTLSoftwareGPUTesting::FailOperation(c.device, c.operation);
        EXPECT_FALSE(KTAVResult(Convert(frame)).Succeeded());
        EXPECT_EQ(mOut->Count(), 0u);
        EXPECT_EQ(Convert(frame), KTAVResult::Ok);
        EXPECT_EQ(mOut->Count(), 1u);
    }
    // A failed download in the RAM path is refused too.
    mConverter->SetBoolProperty(kKTAVPropHDRToSDREnable, false);
    mConverter->SetBoolProperty(kKTAVPropOutputGPUBuffers, false);
    auto onB = OnGPU(Picture(0), kGPUB);
    mOut->Clear();
    MTLSoftwareGPUTesting::FailOperation(1, MTLSoftwareGPUOperation::CopyToRAM);
    EXPECT_FALSE(KTAVResult(Convert(onB)).Succeeded());
    EXPECT_EQ(mOut->Count(), 0u);
}

TEST_F(KTAVVideoBufferConverterTest, WithoutAnyGPUTheGPUPathRefusesWithNullPointer)
{
    Start(true);
    EXPECT_EQ(mConverter->GetIntProperty(kKTAVPropGPUID), -1);
    EXPECT_EQ(mConverter->GetStringProperty(kKTAVPropGPUName), "");
    EXPECT_EQ(Convert(Picture(0)), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mOut->Count(), 0u);
}

TEST_F(KTAVVideoBufferConverterTest, GPUIDSwitchesOnceAndTheConverterFollowsItsPipelineUntilThen)
{
    auto pipeline = PipelineOwning(mConverter.Ptr(), kGPUA);
    Start(true);
    // Init took the pipeline's GPU.
    EXPECT_EQ(mConverter->GetIntProperty(kKTAVPropGPUID), kGPUA);
    EXPECT_EQ(mConverter->GetStringProperty(kKTAVPropGPUName), "GPU A");
    pipeline->SetGPU(mEnvironment.GetGPU(kGPUB));
    EXPECT_EQ(Convert(Picture(0)), KTAVResult::Ok);
    EXPECT_EQ(StorageGPU(Last()), kGPUB);

    mConverter->SetIntProperty(kKTAVPropGPUID, kGPUA);
    EXPECT_EQ(mConverter->GetIntProperty(kKTAVPropGPUID), kGPUA);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(1), 0);
    // The same value again is not a switch: the GPU in use stays even
    // after a direct change.
    ASSERT_TRUE(mConverter->SetGPU(kGPUB).Succeeded());
    mConverter->SetIntProperty(kKTAVPropGPUID, kGPUA);
    EXPECT_EQ(mConverter->GetIntProperty(kKTAVPropGPUID), kGPUB);
    // An unknown GPU changes nothing.
    mConverter->SetIntProperty(kKTAVPropGPUID, 77);
    EXPECT_EQ(mConverter->GetIntProperty(kKTAVPropGPUID), kGPUB);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 0);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(1), 1);
}

TEST_F(KTAVVideoBufferConverterTest, RefusesWhatIsNoVideoFrameAndFramesOutsideRunning)
{
    EXPECT_EQ(Convert(Picture(0)), KTAVResult::ErrNotInitialized);
    ASSERT_TRUE(mConverter.Init().Succeeded());
    EXPECT_EQ(mConverter->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mConverter->GetInputPin(0)->GetQueue()->GetMaxBufferCount(), 5);
    EXPECT_EQ(mConverter->GetInputPin(0)->GetQueueMode(), KTAVPinQueueModeThreaded);
    EXPECT_EQ(mConverter->GetOutputPin(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
    mOut = &mConverter.Collect(0);
    EXPECT_EQ(Convert(Picture(0)), KTAVResult::ErrInvalidState);
    ASSERT_TRUE(mConverter.Run().Succeeded());
    const KTAVAudioFormat stereo(48000, 2, KTAVAudioSampleTypeFloat, 0);
    auto audio = KTAVAudioBuffer::GetAudioBuffer("tone", 960 * 8, stereo, nullptr, 0);
    ASSERT_TRUE(audio);
    EXPECT_EQ(Convert(audio), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mOut->Count(), 0u);
}

TEST_F(KTAVVideoBufferConverterTest, BrightnessAndSaturationReadBackAndChangeNoOutput)
{
    Start(false);
    mConverter->SetDoubleProperty(kKTAVPropVideoBrightness, 0.25);
    mConverter->SetDoubleProperty(kKTAVPropVideoSaturation, 3.0);
    EXPECT_EQ(mConverter->GetDoubleProperty(kKTAVPropVideoBrightness), 0.25);
    EXPECT_EQ(mConverter->GetDoubleProperty(kKTAVPropVideoSaturation), 3.0);
    auto onB = OnGPU(Picture(0, 9), kGPUB);
    ASSERT_EQ(Convert(onB), KTAVResult::Ok);
    EXPECT_EQ(Bytes(Last()), Bytes(Picture(0, 9)));
}

} // namespace
