/*
 * Drives a video mixer by hand: pictures are written to its input pins, and each output frame is
 * requested and then pulled at a chosen due time in microseconds. A tick with a due picture gives
 * that very buffer with Ok; an empty tick gives OkNoDataChanged and a filler frame, which is the
 * black starting frame, a repeat of the last real one or the cyan debug frame. Other tests move
 * the mixer between simulated GPUs or call it in the wrong state. Init and then Run must have
 * succeeded before a pull can.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "tests/engine/processing/KTAVVideoUnitTest.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

namespace {

// The mixer is constructed here but not initialised, so a test can act before Init or between Init
// and Run; the others call Start().
class KTAVVideoMixerTest : public KTAVVideoUnitTest {
protected:
    KTAVVideoMixerTest() : mMixer(KTAVFilterCreationDescriptor{4, true}) {}

    void TearDown() override
    {
        // The mixer goes down while the base fixture's environment is still up. The GPU test has
        // already called Deinit by then, so a second call has to be harmless.
        mMixer.Deinit();
        KTAVVideoUnitTest::TearDown();
    }

    void Start()
    {
        ASSERT_TRUE(mMixer.Init().Succeeded());
        ASSERT_TRUE(mMixer.Run().Succeeded());
    }

    // A pull at the due time: its answer's code and the buffer.
    std::pair<int32_t, std::shared_ptr<KTAVVideoBuffer>> Tick(int64_t dueUs)
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE(mMixer->RequestVideoFrame(KTAVTimestamp(dueUs), 0).Succeeded());
        std::shared_ptr<KTAVVideoBuffer> out;
        const KTAVResult result = mMixer->PullVideoFrame(KTAVTimestamp(dueUs), &out, 0);
        return {result.GetCode(), out};
    }

    // The RAM picture's data block, to tell shared storage.
    static const uint8_t* DataOf(const std::shared_ptr<KTAVVideoBuffer>& picture)
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(picture, &ram);
        // The lock ends with this return, so callers compare the address and don't read through
        // it.
        return lock.IsLocked() ? ram->GetData() : nullptr;
    }

    KTAVUnitHarness<KTAVVideoMixer> mMixer;
};

TEST_F(KTAVVideoMixerTest, BeforeTheFirstFrameAPullGivesTheBlackCanvasFrameStampedAndRepeated)
{
    Start();
    const auto canvas = KTAVManager::GetInstance()->GetCanvasVideoFormat(mMixer.Ptr());
    auto [code, frame] = Tick(5000);
    EXPECT_EQ(code, KTAVResult::OkNoDataChanged);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetTimestamp().GetMicroseconds(), 5000);
    EXPECT_TRUE(frame->IsRepeated());
    EXPECT_FALSE(frame->IsGPUBuffer());
    const auto format = frame->GetVideoFormat();
    EXPECT_EQ(format->mFourCC, KTAVMakeFourCC("NV12"));
    EXPECT_EQ(format->mWidth, canvas->mWidth);
    EXPECT_EQ(format->mHeight, canvas->mHeight);
    EXPECT_GT(format->mWidth, 0);
    // Black as the buffer clears it: luma 0, chroma 128.
    const auto bytes = Bytes(frame);
    // NV12 keeps one luma byte a pixel, then interleaved chroma at half that size. A 320x180
    // canvas has 57,600 luma and 28,800 chroma bytes, so index 57,600 is the first chroma byte.
    const size_t luma = static_cast<size_t>(format->mWidth) * static_cast<size_t>(format->mHeight);
    ASSERT_EQ(bytes.size(), luma * 3 / 2);
    EXPECT_EQ(bytes.front(), 0);
    EXPECT_EQ(bytes[luma - 1], 0);
    EXPECT_EQ(bytes[luma], 128);
    EXPECT_EQ(bytes.back(), 128);
}

// The starting frame is made at Init, from the canvas of that moment; the
// first empty tick hands it out without any picture work.
TEST_F(KTAVVideoMixerTest, TheStartingFrameIsMadeAtInitFromTheCanvasOfThatMoment)
{
    KTAVManagerTesting::SetCanvasSize(KTCSizeInteger{320, 180});
    ASSERT_TRUE(mMixer.Init().Succeeded());
    // The canvas changes after Init and before the first pull. A frame made late, at Run or at the
    // tick, would come out as 640x360.
    KTAVManagerTesting::SetCanvasSize(KTCSizeInteger{640, 360});
    ASSERT_TRUE(mMixer.Run().Succeeded());
    auto [code, frame] = Tick(1000);
    // The override is dropped before the ASSERT below, which would leave the test early and pass
    // the canvas size on to later tests.
    KTAVManagerTesting::SetCanvasSize(std::nullopt);
    EXPECT_EQ(code, KTAVResult::OkNoDataChanged);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetVideoFormat()->mWidth, 320);
    EXPECT_EQ(frame->GetVideoFormat()->mHeight, 180);
}

TEST_F(KTAVVideoMixerTest, EmptyTicksRepeatTheLastFrameAsNewBuffersOverItsPicture)
{
    Start();
    auto picture = Picture(0, 7);
    picture->SetRepeated(true); // a real frame leaves with the flag cleared
    ASSERT_TRUE(mMixer.Write(0, picture).Succeeded());
    auto [code, first] = Tick(0);
    EXPECT_EQ(code, KTAVResult::Ok);
    // The same pointer: a real frame is handed out as the buffer that was written, not as a copy.
    EXPECT_EQ(first, picture);
    EXPECT_FALSE(first->IsRepeated());

    auto [code1, repeat1] = Tick(16667);
    auto [code2, repeat2] = Tick(33334);
    for (const auto& [c, repeat, due] : {std::tuple{code1, repeat1, 16667}, std::tuple{code2, repeat2, 33334}}) {
        SCOPED_TRACE(due);
        EXPECT_EQ(c, KTAVResult::OkNoDataChanged);
        ASSERT_TRUE(repeat);
        // A new buffer object over the same data block. Stamp and flag belong to the object, so
        // each repeat can have its own while the picture isn't copied.
        EXPECT_NE(repeat, picture);
        EXPECT_EQ(DataOf(repeat), DataOf(picture));
        EXPECT_EQ(repeat->GetTimestamp().GetMicroseconds(), due);
        EXPECT_TRUE(repeat->IsRepeated());
        EXPECT_EQ(repeat->GetDuration().GetMicroseconds(), 16667);
    }
    EXPECT_NE(repeat1, repeat2);
    // What earlier pulls handed out keeps its own stamp and flag.
    EXPECT_EQ(first->GetTimestamp().GetMicroseconds(), 0);
    EXPECT_FALSE(first->IsRepeated());
    EXPECT_EQ(repeat1->GetTimestamp().GetMicroseconds(), 16667);

    // A new real frame replaces the last one.
    auto next = Picture(50000, 9);
    ASSERT_TRUE(mMixer.Write(0, next).Succeeded());
    // The picture is stamped 50000 and the pull is due at 50001, so a frame needn't match the due
    // time exactly to be taken.
    EXPECT_EQ(Tick(50001).second, next);
    auto [code3, repeat3] = Tick(66668);
    EXPECT_EQ(code3, KTAVResult::OkNoDataChanged);
    EXPECT_EQ(DataOf(repeat3), DataOf(next));
}

TEST_F(KTAVVideoMixerTest, TheDebugFlagShowsCyanOnEveryEmptyTickAndClearingItGivesBlack)
{
    Start();
    mMixer->SetBoolProperty(kKTAVPropDbgShowColoredFrameForFailure, true);
    EXPECT_TRUE(mMixer->GetBoolProperty(kKTAVPropDbgShowColoredFrameForFailure));
    // The size test stands first in the && chain, so a frame with too few bytes is turned down
    // before its chroma is indexed.
    auto cyanLuma = [](const std::shared_ptr<KTAVVideoBuffer>& frame) {
        const auto bytes = Bytes(frame);
        const auto format = frame->GetVideoFormat();
        const size_t luma = static_cast<size_t>(format->mWidth) * static_cast<size_t>(format->mHeight);
        // BT.709 cyan: bright luma, chroma above blue's middle and below red's.
        return bytes.size() == luma * 3 / 2 && bytes[0] > 170 && bytes[luma] > 128 && bytes[luma + 1] < 128;
    };
    EXPECT_TRUE(cyanLuma(Tick(0).second));
    auto picture = Picture(10000, 3);
    ASSERT_TRUE(mMixer.Write(0, picture).Succeeded());
    // The flag touches empty ticks alone: a real picture still passes through unchanged.
    EXPECT_EQ(Tick(16667).second, picture);
    // Without the flag this tick would repeat the picture just shown; with it, cyan takes
    // precedence over the last real frame.
    auto [code, after] = Tick(33334);
    EXPECT_EQ(code, KTAVResult::OkNoDataChanged);
    EXPECT_TRUE(cyanLuma(after));

    mMixer->SetBoolProperty(kKTAVPropDbgShowColoredFrameForFailure, false);
    auto [code2, black] = Tick(50001);
    EXPECT_EQ(code2, KTAVResult::OkNoDataChanged);
    EXPECT_EQ(Bytes(black).front(), 0);
}

TEST_F(KTAVVideoMixerTest, GPUIDSwitchesOnlyToAnotherKnownGPUAndResetsTheLastFrameThere)
{
    Start();
    // -1 is the answer while no GPU is in use; it comes back after Deinit at the end.
    EXPECT_EQ(mMixer->GetIntProperty(kKTAVPropGPUID), -1);
    mMixer->SetIntProperty(kKTAVPropGPUID, kGPUA);
    EXPECT_EQ(mMixer->GetIntProperty(kKTAVPropGPUID), kGPUA);
    // The copy resource is counted per simulated GPU, here by index. One exists as soon as the
    // property is written, before any tick.
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 1);
    auto [code, onA] = Tick(0);
    EXPECT_EQ(code, KTAVResult::OkNoDataChanged);
    EXPECT_EQ(StorageGPU(onA), kGPUA);
    EXPECT_EQ(Bytes(onA).front(), 0);

    ASSERT_TRUE(mMixer.Write(0, Picture(1000)).Succeeded());
    Tick(1000);
    // An unknown id and the id in use change nothing: the real frame stays.
    for (int64_t id : {int64_t{77}, kGPUA}) {
        mMixer->SetIntProperty(kKTAVPropGPUID, id);
        EXPECT_EQ(mMixer->GetIntProperty(kKTAVPropGPUID), kGPUA) << id;
        // A fresh Picture(0) differs from the written one in its stamp alone, so equal bytes mean
        // the real frame is still the last one and wasn't reset to black.
        EXPECT_EQ(Bytes(Tick(2000).second), Bytes(Picture(0))) << id;
    }
    // Writing the property returns no result, so a refused id shows there as an unchanged value;
    // SetGPU reports the failure itself.
    EXPECT_EQ(mMixer->SetGPU(77).Succeeded(), false);

    mMixer->SetIntProperty(kKTAVPropGPUID, kGPUB);
    EXPECT_EQ(mMixer->GetIntProperty(kKTAVPropGPUID), kGPUB);
    // Switching has to release the first GPU's resource as well as take one on the second, or the
    // counts would pile up with each switch.
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 0);
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(1), 1);
    auto [code2, onB] = Tick(3000);
    EXPECT_EQ(code2, KTAVResult::OkNoDataChanged);
    EXPECT_EQ(StorageGPU(onB), kGPUB);
    // Luma 0 again: the real frame from the first GPU isn't carried over, and the black starting
    // frame takes its place.
    EXPECT_EQ(Bytes(onB).front(), 0);

    mMixer.Deinit();
    EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(1), 0);
    EXPECT_EQ(mMixer->GetIntProperty(kKTAVPropGPUID), -1);
}

TEST_F(KTAVVideoMixerTest, TheMixerFollowsItsPipelinesGPUUntilGPUIDIsWritten)
{
    auto pipeline = PipelineOwning(mMixer.Ptr(), kGPUA);
    Start();
    Tick(0);
    EXPECT_EQ(mMixer->GetGPUID(), kGPUA);
    EXPECT_EQ(StorageGPU(Tick(1000).second), kGPUA);
    // The mixer isn't told directly; the change shows in the storage of the next frame pulled.
    pipeline->SetGPU(mEnvironment.GetGPU(kGPUB));
    EXPECT_EQ(StorageGPU(Tick(2000).second), kGPUB);

    // The pipeline stays on kGPUB, so from here kGPUA can come from the property alone. Setting
    // the pipeline's GPU again and ticking must not pull the mixer back.
    mMixer->SetIntProperty(kKTAVPropGPUID, kGPUA);
    pipeline->SetGPU(mEnvironment.GetGPU(kGPUB));
    Tick(3000);
    EXPECT_EQ(mMixer->GetGPUID(), kGPUA);
}

TEST_F(KTAVVideoMixerTest, AFailedCopyToTheGPULeavesTheStartingFrameInRAM)
{
    Start();
    // The failure is set up before SetGPU, which is where the starting frame would be copied.
    // SetGPU still succeeds, and the black frame goes out from RAM.
    MTLSoftwareGPUTesting::FailOperation(0, MTLSoftwareGPUOperation::CopyFromRAM);
    ASSERT_TRUE(mMixer->SetGPU(kGPUA).Succeeded());
    auto [code, frame] = Tick(0);
    EXPECT_EQ(code, KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(frame->IsGPUBuffer());
    EXPECT_EQ(Bytes(frame).front(), 0);
}

TEST_F(KTAVVideoMixerTest, OnlyTheFirstInputReachesTheCanvasInOrder)
{
    Start();
    auto a = Picture(0, 1);
    auto b = Picture(16667, 2);
    EXPECT_EQ(mMixer->InputMediaBufferReceived(mMixer.In(1), 1, Picture(0, 5)).GetCode(),
              KTAVResult::ErrNotImplemented);
    // This write's result isn't looked at; the output queue's count of 0 is what shows that
    // neither extra input got through.
    mMixer.Write(2, Picture(0, 6));
    EXPECT_EQ(mMixer->GetOutputPin(0)->GetQueue()->GetBufferCount(), 0);
    ASSERT_TRUE(mMixer.Write(0, a).Succeeded());
    ASSERT_TRUE(mMixer.Write(0, b).Succeeded());
    // Both pictures wait in the pull queue at once, so the two ticks below show that each takes
    // the one due and leaves the later one in place.
    EXPECT_EQ(mMixer->GetOutputPin(0)->GetQueue()->GetBufferCount(), 2);
    EXPECT_EQ(Tick(0).second, a);
    EXPECT_EQ(Tick(16667).second, b);
}

TEST_F(KTAVVideoMixerTest, StatesIndicesAndTheOperationsItDoesNotOffer)
{
    std::shared_ptr<KTAVVideoBuffer> out;
    // Three stages follow: before Init calls answer ErrNotInitialized, between Init and Run they
    // answer ErrInvalidState, and after Run the index and the kind of data decide.
    EXPECT_EQ(mMixer->PullVideoFrame(KTAVTimestamp(0), &out, 0).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(mMixer->RequestVideoFrame(KTAVTimestamp(0), 0).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(mMixer->InputMediaBufferReceived(nullptr, 0, Picture(0)).GetCode(), KTAVResult::ErrNotInitialized);

    ASSERT_TRUE(mMixer.Init().Succeeded());
    EXPECT_EQ(mMixer->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mMixer->GetInputPin(0)->GetQueueMode(), KTAVPinQueueModePassthrough);
    EXPECT_EQ(mMixer->GetInputPin(2)->GetQueueMode(), KTAVPinQueueModePassthrough);
    // The inputs tried are 0 to 2; an index past the last gives null and no error.
    EXPECT_EQ(mMixer->GetInputPin(3), nullptr);
    EXPECT_EQ(mMixer->GetOutputPin(0)->GetQueueMode(), KTAVPinQueueModePull);
    EXPECT_EQ(mMixer->PullVideoFrame(KTAVTimestamp(0), &out, 0).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(mMixer->InputMediaBufferReceived(nullptr, 0, Picture(0)).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(out, nullptr);

    ASSERT_TRUE(mMixer.Run().Succeeded());
    // There is one output, index 0. Index 1 finds no pin and is reported as ErrNullPointer, not as
    // a range error.
    EXPECT_EQ(mMixer->PullVideoFrame(KTAVTimestamp(0), &out, 1).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mMixer->RequestVideoFrame(KTAVTimestamp(0), 1).GetCode(), KTAVResult::ErrNullPointer);
    std::shared_ptr<KTAVAudioBuffer> audio;
    EXPECT_EQ(mMixer->RequestAudioFrame(KTAVTimestamp(0), KTAVDuration(20000), 0).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(0), &audio, KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrNoData);
    EXPECT_EQ(mMixer->PullAudioFrame(KTAVTimestamp(0), &audio, 960, 0).GetCode(), KTAVResult::ErrNoData);

    auto picture = Picture(0);
    std::shared_ptr<KTAVVideoBuffer> inOut = picture;
    EXPECT_EQ(mMixer->ScaleVideoBuffer(&inOut, KTCRect{{0, 0}, {1, 1}}, Format()).GetCode(),
              KTAVResult::ErrNotImplemented);
    EXPECT_EQ(mMixer->ConvertToNV12(&inOut).GetCode(), KTAVResult::ErrNotImplemented);
    // The buffer pointer is passed in and out, so a refused operation must leave the caller's
    // picture in it.
    EXPECT_EQ(inOut, picture);
}

} // namespace
