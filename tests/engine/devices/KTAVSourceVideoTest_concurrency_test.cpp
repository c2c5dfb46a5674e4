#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/devices/KTAVSourceVideoTest.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/engine/devices/KTAVTestSourcesTest.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

const KTAVTimestamp kAnyTime(std::numeric_limits<int64_t>::max() / 2);

class KTAVSourceVideoTestThreadTest : public KTAVTestSourcesTest {
protected:
    void TearDown() override
    {
        mSource->Deinit();
        KTAVTimestampTesting::UseRealClock();
        KTAVTestSourcesTest::TearDown();
    }
    void Start()
    {
        ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    }
    // The next picture the thread writes.
    std::shared_ptr<KTAVVideoBuffer> Next()
    {
        std::shared_ptr<KTAVVideoBuffer> picture;
        EXPECT_TRUE(TestWaitUntil([&] { return mSource->PullVideoFrame(kAnyTime, &picture, -1).Succeeded() && picture; }));
        return picture;
    }
    std::shared_ptr<KTAVQueueInterface> Queue() { return mSource->GetOutputPin(0)->GetQueue(); }

    std::shared_ptr<KTAVSourceVideoTest> mSource =
        std::make_shared<KTAVSourceVideoTest>(KTAVSourceCreationDescriptor{7, 4});
};

TEST_F(KTAVSourceVideoTestThreadTest, OutputPinsTakeTheCanvasFourCCAndABlockingQueueOfThree)
{
    ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    EXPECT_EQ(mSource->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mSource->GetStringProperty(kKTAVPropTestSignalCompression), "NV12");
    EXPECT_EQ(mSource->GetFormat().mColorValue, 709);
    EXPECT_EQ(mSource->GetOutputPin(0)->GetQueueMode(), KTAVPinQueueModePullBlocking);
    EXPECT_EQ(Queue()->GetMaxBufferCount(), 3);
    // The thread runs ahead of no consumer by three pictures.
    ASSERT_TRUE(TestWaitUntil([&] { return Queue()->GetBufferCount() == 3; }));
}

TEST_F(KTAVSourceVideoTestThreadTest, PicturesFollowOneAnotherByOneFrameInTheCanvasFourCC)
{
    mSource->SetStringProperty(kKTAVPropTestSignalCompression, "UYVY");
    // Engine time stands, so that no turn falls a frame behind it, however
    // slow the host draws.
    KTAVTimestampTesting::SetManualClock(1000000);
    Start();
    std::vector<std::shared_ptr<KTAVVideoBuffer>> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(Next());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[i]->GetName(), "KTAVVideoFrameGeneratorSimple");
        EXPECT_EQ(pictures[i]->GetDuration().GetMicroseconds(), 16667);
        EXPECT_EQ(pictures[i]->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
        EXPECT_EQ(pictures[i]->GetTimestamp().GetMicroseconds(),
                  pictures[0]->GetTimestamp().GetMicroseconds() + static_cast<int64_t>(i) * 16667);
    }
}

TEST_F(KTAVSourceVideoTestThreadTest, AtZeroFramesPerSecondEveryPictureCarriesTheStartTime)
{
    mSource->SetDoubleProperty(kKTAVPropTestSignalFramerateFps, 0.0);
    Start();
    const auto first = Next();
    for (int i = 0; i < 3; ++i) {
        const auto picture = Next();
        EXPECT_EQ(picture->GetTimestamp(), first->GetTimestamp());
        EXPECT_EQ(picture->GetDuration().GetMicroseconds(), 0);
    }
}

// The time stamps stand still while muted; one the engine clock has left
// more than a frame behind meanwhile skips the frames it missed, or every
// picture after the mute would come too late for its consumer.
TEST_F(KTAVSourceVideoTestThreadTest, WhileMutedTheTimeStampsStandStillUntilTheClockLeavesThemBehind)
{
    struct Case {
        const char* name;
        int64_t muteUs; // how far the engine clock moves while muted
        bool skipsToTheClock;
    };
    const Case cases[] = {
        {"a mute within the pictures made ahead", 0, false},
        {"a mute of ten seconds", 10000000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSource->Deinit();
        mSource = std::make_shared<KTAVSourceVideoTest>(KTAVSourceCreationDescriptor{7, 4});
        KTAVTimestampTesting::SetManualClock(1000000);
        Start();
        std::shared_ptr<KTAVVideoBuffer> last = Next();
        mSource->SetBoolProperty(kKTAVPropSourceMuteVideo, true);
        // Empty the queue. A picture under way at the mute may still come
        // later, one frame after the last seen: it was made before the mute.
        std::shared_ptr<KTAVVideoBuffer> picture;
        while (mSource->PullVideoFrame(kAnyTime, &picture, -1).Succeeded() && picture)
            last = picture;
        const int64_t lastTime = last->GetTimestamp().GetMicroseconds();
        KTAVTimestampTesting::AdvanceManualClock(c.muteUs);
        const int64_t unmuted = KTAVTimestamp::Now().GetMicroseconds();
        mSource->SetBoolProperty(kKTAVPropSourceMuteVideo, false);
        picture = Next();
        int64_t time = picture->GetTimestamp().GetMicroseconds();
        if (!c.skipsToTheClock) {
            EXPECT_EQ(time, lastTime + 16667);
            continue;
        }
        // Passed over: the picture made before the mute.
        if (time == lastTime + 16667)
            time = Next()->GetTimestamp().GetMicroseconds();
        // Whole frames on, the frame under way at the unmute.
        EXPECT_EQ((time - lastTime) % 16667, 0) << time;
        EXPECT_GT(time, unmuted - 16667);
        EXPECT_LE(time, unmuted);
    }
}

TEST_F(KTAVSourceVideoTestThreadTest, ATypeWithoutGeneratorDrawsNothingUntilTypeZeroComesBack)
{
    Start();
    mSource->SetIntProperty(kKTAVPropTestSignalVideoType, 1);
    std::shared_ptr<KTAVVideoBuffer> picture;
    while (mSource->PullVideoFrame(kAnyTime, &picture, -1).Succeeded() && picture)
        picture.reset();
    mSource->SetIntProperty(kKTAVPropTestSignalVideoType, 0);
    EXPECT_TRUE(Next());
}

TEST_F(KTAVSourceVideoTestThreadTest, AnUnchangedQueueSizeIsNotAppliedEvenToNewPins)
{
    ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    mSource->SetIntProperty(kKTAVPropOutputPinQueueSize, 5);
    EXPECT_EQ(Queue()->GetMaxBufferCount(), 5);
    mSource->Deinit();
    ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    // 3 differs from 5 and reaches the new pin.
    EXPECT_EQ(Queue()->GetMaxBufferCount(), 3);
    mSource->Deinit();
    ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    // 3 again: the new pin keeps its own limit.
    EXPECT_NE(Queue()->GetMaxBufferCount(), 3);
}

TEST_F(KTAVSourceVideoTestThreadTest, DeinitEndsTheThreadAndAGeneratorComesOnlyWithANewType)
{
    Start();
    Next();
    mSource->Deinit();
    EXPECT_EQ(mSource->GetUnitState(), KTAVUnitStateUninitialized);
    std::shared_ptr<KTAVVideoBuffer> picture;
    EXPECT_EQ(mSource->PullVideoFrame(kAnyTime, &picture, -1).GetCode(), KTAVResult::ErrNotInitialized);
    // The generator went with Deinit; setting the type (even to the same
    // value) makes it again.
    mSource->SetIntProperty(kKTAVPropTestSignalVideoType, 0, true);
    Start();
    EXPECT_TRUE(Next());
}

} // namespace
