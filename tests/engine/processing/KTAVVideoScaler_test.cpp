#include "engine/processing/KTAVVideoScaler.h"

#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/GetVideoScalerAlgorithmName.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "tests/support/KTAVScalerReference.h"
#include "tests/support/KTAVTestColorBars.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

namespace {

class KTAVVideoScalerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        mPrevious = KTAVVideoScalerStrategy::InstallFactory(&KTAVVideoScalerStrategyFactory::Create);
    }
    void TearDown() override { KTAVVideoScalerStrategy::InstallFactory(std::move(mPrevious)); }

    // An initialised, running scaler with the NDI sink's settings.
    void StartLikeTheNDISink(int32_t width, int32_t height)
    {
        mScaler->SetQuality(1);
        mScaler->SetDestinationFourCC("UYVY");
        mScaler->SetDestinationSize(KTCSizeInteger{width, height});
        ASSERT_TRUE(mScaler.Init().Succeeded());
        mScaler.Collect(0);
        ASSERT_TRUE(mScaler.Run().Succeeded());
    }

    KTAVResult Receive(const KTAVMediaBufferPtr& buffer)
    {
        return mScaler->InputMediaBufferReceived(mScaler.In(0), 0, buffer);
    }

    // A single field of 64x16 YUY2 whose luma is all value; an even value
    // marks the top field.
    static std::shared_ptr<KTAVVideoBuffer> Field(uint8_t value, int64_t timestampUs)
    {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(64, 16), KTAVMakeFourCC("YUY2"), 601, 60.0);
        format.mInterlaced = 1;
        format.mFirstFlag = 1;
        auto field = KTAVVideoBuffer::GetVideoBuffer_RAM("camera", format, 0, false);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(field, &ram);
        for (int64_t i = 0; i < ram->GetSize(); ++i)
            ram->GetData()[i] = i % 2 == 0 ? value : 128;
        field->SetTimestamp(KTAVTimestamp(timestampUs));
        field->SetDuration(KTAVDuration(20000));
        return field;
    }

    KTAVVideoScalerStrategy::Factory mPrevious;
    KTAVUnitHarness<KTAVVideoScaler> mScaler{KTAVFilterCreationDescriptor{2, false}};
};

TEST_F(KTAVVideoScalerTest, NamesTheAlgorithms)
{
    const std::pair<int32_t, const char*> names[] = {
        {-1, "(Unknown)"},          {0, "MainConcept UCC"}, {1, "MainConcept SRScaler"},
        {2, "Velmora (Vadrex)"},    {3, "Intel VPP"},       {4, "(Unknown)"},
    };
    for (const auto& [algorithm, name] : names)
        EXPECT_EQ(GetVideoScalerAlgorithmName(algorithm), name);
    EXPECT_EQ(mScaler->GetAlgorithm(), 1);
    EXPECT_EQ(mScaler->GetAlgorithmName(), "MainConcept SRScaler");
}

// Setting the destination FourCC checks the algorithm against the canvas
// FourCC 'NV12': the SR scaler gives way to the colour-space transform.
TEST_F(KTAVVideoScalerTest, DestinationFourCCTextAndTheCanvasCheck)
{
    EXPECT_EQ(mScaler->GetDestinationFourCC(), "BGRA");
    mScaler->SetDestinationFourCC("UYVY");
    EXPECT_EQ(mScaler->GetDestinationFourCC(), "UYVY");
    EXPECT_EQ(mScaler->GetAlgorithm(), 0);
    EXPECT_EQ(mScaler->GetAlgorithmName(), "MainConcept UCC");
    for (const char* text : {"NV1", "NV12x", ""}) {
        mScaler->SetDestinationFourCC(text);
        EXPECT_EQ(mScaler->GetDestinationFourCC(), "    ") << text;
    }
    mScaler->SetAlgorithm(3);
    mScaler->SetDestinationFourCC("UYVY");
    EXPECT_EQ(mScaler->GetDestinationFourCC(), "NV12");
}

// The NDI sink's road: 2160-line NV12 and 1080-line YUY2 into UYVY at
// quality 1, matching libswscale's own scale of the same bars.
class KTAVVideoScalerNDISinkTest : public KTAVVideoScalerTest, public ::testing::WithParamInterface<KTCSizeInteger> {};

TEST_P(KTAVVideoScalerNDISinkTest, ScalesLikeLibswscale)
{
    const int32_t toWidth = GetParam().width;
    const int32_t toHeight = GetParam().height;
    StartLikeTheNDISink(toWidth, toHeight);
    for (KTAVFourCC fourCC : {KTAVMakeFourCC("NV12"), KTAVMakeFourCC("YUY2")}) {
        mScaler.Collect(0).Clear();
        const int32_t width = fourCC == KTAVMakeFourCC("NV12") ? 3840 : 1920;
        auto bars = KTAVTestColorBars(fourCC, width, width * 9 / 16);
        bars->SetTimestamp(KTAVTimestamp(1000));
        bars->SetDuration(KTAVDuration(16667));
        ASSERT_EQ(Receive(bars).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(mScaler.Collect(0).Count(), 1u);
        auto out = std::dynamic_pointer_cast<KTAVVideoBuffer>(mScaler.Collect(0).Deliveries()[0].buffer);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->GetVideoFormat()->mFourCC, KTAVMakeFourCC("UYVY"));
        EXPECT_EQ(out->GetVideoFormat()->mWidth, toWidth);
        EXPECT_EQ(out->GetVideoFormat()->mHeight, toHeight);
        EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), 1000);
        EXPECT_EQ(out->GetDuration().GetMicroseconds(), 16667);
        const auto expected = KTAVScalerReference(bars, KTAVMakeFourCC("UYVY"), toWidth, toHeight, SWS_BILINEAR);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(out, &ram);
        EXPECT_EQ(KTAVCompareSamples(ram->GetData(), expected, 2).beyond, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KTAVVideoScalerNDISinkTest,
                         ::testing::Values(KTCSizeInteger{1920, 1080}, KTCSizeInteger{1280, 720}));

// A progressive picture that already has the destination size passes the
// SR scaler untouched, whatever the destination FourCC says.
TEST_F(KTAVVideoScalerTest, PassesAPictureOfTheDestinationSizeOn)
{
    mScaler->SetDestinationSize(KTCSizeInteger{64, 32});
    ASSERT_TRUE(mScaler.Init().Succeeded());
    mScaler.Collect(0);
    ASSERT_TRUE(mScaler.Run().Succeeded());
    for (KTAVFourCC fourCC : {KTAVMakeFourCC("YUY2"), KTAVMakeFourCC("BGRA")}) {
        mScaler.Collect(0).Clear();
        auto bars = KTAVTestColorBars(fourCC, 64, 32);
        ASSERT_EQ(Receive(bars).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(mScaler.Collect(0).Count(), 1u);
        EXPECT_EQ(mScaler.Collect(0).Deliveries()[0].buffer, bars);
        EXPECT_EQ(mScaler->GetAlgorithm(), 1);
    }
}

TEST_F(KTAVVideoScalerTest, RefusesWhatItCannotProcess)
{
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("YUY2"), 64, 32);
    EXPECT_EQ(Receive(bars).GetCode(), KTAVResult::ErrNotInitialized);
    ASSERT_TRUE(mScaler.Init().Succeeded());
    // Init leaves the unit paused, with two pictures at most on either pin.
    EXPECT_EQ(mScaler->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mScaler.In(0)->GetQueue()->GetMaxBufferCount(), 2);
    EXPECT_EQ(mScaler.Out(0)->GetQueue()->GetMaxBufferCount(), 2);
    mScaler.Collect(0);
    EXPECT_EQ(Receive(bars).GetCode(), KTAVResult::ErrInvalidState);
    ASSERT_TRUE(mScaler.Run().Succeeded());
    EXPECT_EQ(Receive(KTAVTestMediaBuffer::Make(1, 0, 0)).GetCode(), KTAVResult::ErrNullPointer);
    // Algorithms without a strategy fail every progressive picture.
    for (int32_t algorithm : {3, 7}) {
        mScaler->SetAlgorithm(algorithm);
        EXPECT_EQ(Receive(bars).GetCode(), KTAVResult::ErrNullPointer) << algorithm;
    }
    EXPECT_EQ(mScaler.Collect(0).Count(), 0u);
    // An interlaced picture switches any of them to the colour-space transform.
    mScaler->SetAlgorithm(2);
    auto interlaced = KTAVTestColorBars(KTAVMakeFourCC("YUY2"), 64, 32);
    interlaced->GetVideoFormat()->mInterlaced = 1;
    EXPECT_EQ(Receive(interlaced).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mScaler->GetAlgorithm(), 0);
}

// Without the cache an odd-lines field is held, and the even-lines field
// after it completes a frame stamped with the odd field's time and twice
// its duration.
TEST_F(KTAVVideoScalerTest, WeavesSingleFieldsIntoFrames)
{
    mScaler->SetAlgorithm(0);
    mScaler->SetDestinationFourCC("YUY2");
    mScaler->SetDestinationSize(KTCSizeInteger{64, 32});
    ASSERT_TRUE(mScaler.Init().Succeeded());
    mScaler.Collect(0);
    ASSERT_TRUE(mScaler.Run().Succeeded());

    EXPECT_EQ(Receive(Field(41, 5000)).GetCode(), KTAVResult::OkButIncomplete);
    EXPECT_EQ(mScaler.Collect(0).Count(), 0u);
    EXPECT_EQ(Receive(Field(200, 25000)).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mScaler.Collect(0).Count(), 1u);
    auto frame = std::dynamic_pointer_cast<KTAVVideoBuffer>(mScaler.Collect(0).Deliveries()[0].buffer);
    EXPECT_EQ(frame->GetVideoFormat()->mHeight, 32);
    EXPECT_EQ(frame->GetVideoFormat()->mInterlaced, 0);
    EXPECT_EQ(frame->GetTimestamp().GetMicroseconds(), 5000);
    EXPECT_EQ(frame->GetDuration().GetMicroseconds(), 40000);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(frame, &ram);
    for (int row = 0; row < 32; ++row)
        EXPECT_NEAR(ram->GetData()[row * 128 + 20], row % 2 == 0 ? 200 : 41, 2) << "row " << row;
}

// With the cache every field delivers: the even-lines field the woven frame
// with the odd field's stamps, the next odd-lines field the cached copy of
// that frame with the even field's stamps.
TEST_F(KTAVVideoScalerTest, WithTheCacheEveryFieldDeliversAFrame)
{
    mScaler->SetAlgorithm(0);
    mScaler->SetDestinationFourCC("YUY2");
    mScaler->SetDestinationSize(KTCSizeInteger{64, 32});
    mScaler->SetCacheInterleavedBuffer(true);
    ASSERT_TRUE(mScaler.Init().Succeeded());
    auto& out = mScaler.Collect(0);
    ASSERT_TRUE(mScaler.Run().Succeeded());

    EXPECT_EQ(Receive(Field(41, 5000)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Receive(Field(200, 25000)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Receive(Field(61, 45000)).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(out.Count(), 3u);
    const auto deliveries = out.Deliveries();
    // The first odd field goes out as the still cleared cached frame.
    EXPECT_EQ(deliveries[1].buffer->GetTimestamp().GetMicroseconds(), 5000);
    EXPECT_EQ(deliveries[1].buffer->GetDuration().GetMicroseconds(), 20000);
    EXPECT_EQ(deliveries[2].buffer->GetTimestamp().GetMicroseconds(), 25000);
    EXPECT_EQ(deliveries[2].buffer->GetDuration().GetMicroseconds(), 20000);
    for (size_t i : {size_t{1}, size_t{2}}) {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(deliveries[i].buffer, &ram);
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(ram->GetData()[row * 128 + 20], row % 2 == 0 ? 200 : 41, 2) << i << " row " << row;
    }
}

// A 'P010' source under algorithm 3 forces the destination FourCC to 'NV12'
// and switches the unit to the colour-space transform.
TEST_F(KTAVVideoScalerTest, AP010SourceTakesAlgorithm3ToTheColourSpaceTransform)
{
    mScaler->SetAlgorithm(3);
    mScaler->SetDestinationSize(KTCSizeInteger{32, 16});
    ASSERT_TRUE(mScaler.Init().Succeeded());
    auto& out = mScaler.Collect(0);
    ASSERT_TRUE(mScaler.Run().Succeeded());
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(64, 32), KTAVMakeFourCC("P010"), 2020, 60.0);
    auto picture = KTAVVideoBuffer::GetVideoBuffer_RAM("camera", format, 0, true);
    ASSERT_EQ(Receive(picture).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mScaler->GetAlgorithm(), 0);
    EXPECT_EQ(mScaler->GetDestinationFourCC(), "NV12");
    ASSERT_EQ(out.Count(), 1u);
    auto frame = std::dynamic_pointer_cast<KTAVVideoBuffer>(out.Deliveries()[0].buffer);
    EXPECT_EQ(frame->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
    EXPECT_EQ(frame->GetVideoFormat()->mWidth, 32);
}

// An even-lines field right after the interleave buffer was made delivers
// a frame whose odd lines are still cleared (black), with no time stamp.
// Turning the cache on later makes no cached frame until the buffer is
// made again, so an odd-lines field then goes out scaled on its own.
TEST_F(KTAVVideoScalerTest, AFirstEvenFieldAndALateCacheFlag)
{
    mScaler->SetAlgorithm(0);
    mScaler->SetDestinationFourCC("YUY2");
    mScaler->SetDestinationSize(KTCSizeInteger{64, 32});
    ASSERT_TRUE(mScaler.Init().Succeeded());
    auto& out = mScaler.Collect(0);
    ASSERT_TRUE(mScaler.Run().Succeeded());

    EXPECT_EQ(Receive(Field(200, 25000)).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(out.Count(), 1u);
    auto frame = out.Deliveries()[0].buffer;
    EXPECT_EQ(frame->GetTimestamp().GetMicroseconds(), -1);
    EXPECT_EQ(frame->GetDuration().GetMicroseconds(), 0);
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(frame, &ram);
        EXPECT_NEAR(ram->GetData()[0 * 128 + 20], 200, 2);
        EXPECT_EQ(ram->GetData()[1 * 128 + 20], 16);
    }
    mScaler->SetCacheInterleavedBuffer(true);
    EXPECT_EQ(Receive(Field(41, 45000)).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(out.Count(), 2u);
    auto alone = std::dynamic_pointer_cast<KTAVVideoBuffer>(out.Deliveries()[1].buffer);
    EXPECT_EQ(alone->GetTimestamp().GetMicroseconds(), 45000);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(alone, &ram);
    for (int row = 0; row < 32; row += 7)
        EXPECT_NEAR(ram->GetData()[row * 128 + 20], 41, 2) << "row " << row;
}

// Under the colour-space transform an interlaced 720x288 picture comes out
// progressive at twice the height.
TEST_F(KTAVVideoScalerTest, DoublesSingleFieldSizesOfInterlacedPictures)
{
    mScaler->SetDestinationFourCC("UYVY");
    mScaler->SetDestinationSize(KTCSizeInteger{720, 288});
    ASSERT_TRUE(mScaler.Init().Succeeded());
    mScaler.Collect(0);
    ASSERT_TRUE(mScaler.Run().Succeeded());
    auto picture = KTAVTestColorBars(KTAVMakeFourCC("YUY2"), 720, 288);
    picture->GetVideoFormat()->mInterlaced = 1;
    ASSERT_EQ(Receive(picture).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mScaler.Collect(0).Count(), 1u);
    auto out = std::dynamic_pointer_cast<KTAVVideoBuffer>(mScaler.Collect(0).Deliveries()[0].buffer);
    EXPECT_EQ(out->GetVideoFormat()->mWidth, 720);
    EXPECT_EQ(out->GetVideoFormat()->mHeight, 576);
    EXPECT_EQ(out->GetVideoFormat()->mInterlaced, 0);
}

} // namespace

namespace {

// Algorithm 2 scales and converts through the frame library; a progressive
// picture already of the destination size and FourCC is passed on as it is.
TEST_F(KTAVVideoScalerTest, TheFrameLibraryStrategyScalesAndPassesThrough)
{
    mScaler->SetAlgorithm(2);
    StartLikeTheNDISink(1280, 720);
    EXPECT_EQ(mScaler->GetAlgorithmName(), "Velmora (Vadrex)");
    auto bars = KTAVTestColorBars(KTAVMakeFourCC("NV12"), 1920, 1080);
    bars->SetTimestamp(KTAVTimestamp(4000));
    bars->SetDuration(KTAVDuration(16667));
    ASSERT_EQ(Receive(bars).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mScaler.Collect(0).Count(), 1u);
    auto out = std::dynamic_pointer_cast<KTAVVideoBuffer>(mScaler.Collect(0).Deliveries()[0].buffer);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetVideoFormat()->mFourCC, KTAVMakeFourCC("UYVY"));
    EXPECT_EQ(out->GetVideoFormat()->mWidth, 1280);
    EXPECT_EQ(out->GetVideoFormat()->mHeight, 720);
    EXPECT_EQ(out->GetTimestamp().GetMicroseconds(), 4000);
    EXPECT_EQ(out->GetDuration().GetMicroseconds(), 16667);
    EXPECT_EQ(mScaler->GetAlgorithm(), 2);

    mScaler.Collect(0).Clear();
    auto same = KTAVTestColorBars(KTAVMakeFourCC("UYVY"), 1280, 720);
    ASSERT_EQ(Receive(same).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mScaler.Collect(0).Count(), 1u);
    EXPECT_EQ(mScaler.Collect(0).Deliveries()[0].buffer, same);
}

// A picture the frame library has no path for is refused: the unit answers
// the failure, delivers nothing and keeps the strategy for the next picture.
TEST_F(KTAVVideoScalerTest, TheFrameLibraryStrategyRefusesPackedIntoOtherPacked)
{
    mScaler->SetAlgorithm(2);
    StartLikeTheNDISink(1280, 720);
    auto packed = KTAVTestColorBars(KTAVMakeFourCC("YUY2"), 1920, 1080);
    const KTAVResult refused = Receive(packed);
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(refused.GetMessage(), "AFResult 80004001");
    EXPECT_EQ(mScaler.Collect(0).Count(), 0u);
    EXPECT_EQ(mScaler->GetAlgorithm(), 2);

    EXPECT_EQ(Receive(KTAVTestColorBars(KTAVMakeFourCC("NV12"), 1920, 1080)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mScaler.Collect(0).Count(), 1u);
}

} // namespace
