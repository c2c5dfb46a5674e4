#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVFilterDelay.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/queues/KTAVThreadedBufferQueue.h"
#include "engine/queues/testing/KTAVThreadedBufferQueueTesting.h"
#include "tests/engine/processing/KTAVAudioTestBlocks.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// The engine time the delay's input queue measures ages on, moved by hand.
std::atomic<int64_t> sNowUs{0};

// Records each delivered buffer's time stamp and the engine time it came at.
class DeliveryLog : public KTAVMediaBufferDelegate {
public:
    struct Entry {
        KTAVMediaBufferPtr buffer;
        int64_t timestampUs;
        int64_t arrivedUs;
    };
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr& buffer) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.push_back({buffer, buffer->GetTimestamp().GetMicroseconds(), sNowUs.load()});
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "delivery log"; }
    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }
    size_t Count() { return Entries().size(); }
    bool WaitFor(size_t count)
    {
        return TestWaitUntil([&] { return Count() >= count; });
    }

private:
    std::mutex mMutex;
    std::vector<Entry> mEntries;
};

class KTAVFilterDelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sNowUs = 0;
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        KTAVThreadedBufferQueueTesting::SetEngineClock([] { return KTAVTimestamp(sNowUs.load()); });
        ASSERT_EQ(mDelay.Init().GetCode(), KTAVResult::Ok);
        ASSERT_TRUE(mDelay.Run().Succeeded());
        mDelay->ConnectOutputPin(0, mLog);
    }
    void TearDown() override
    {
        mDelay.Deinit();
        KTAVThreadedBufferQueueTesting::SetEngineClock(nullptr);
    }
    int MaxBufferCount() { return mDelay.In(0)->GetQueue()->GetMaxBufferCount(); }
    int HoldBack()
    {
        return std::dynamic_pointer_cast<KTAVThreadedBufferQueue>(mDelay.In(0)->GetQueue())->GetDelayMsec();
    }

    KTAVUnitHarness<KTAVFilterDelay> mDelay{KTAVFilterCreationDescriptor{9, false}};
    std::shared_ptr<DeliveryLog> mLog = std::make_shared<DeliveryLog>();
};

TEST_F(KTAVFilterDelayTest, AfterInitBuffersPassAtOnceWithTheirOwnStamps)
{
    EXPECT_EQ(mDelay->GetAudioDelayMsec(), 0);
    EXPECT_EQ(MaxBufferCount(), 50);
    EXPECT_EQ(HoldBack(), 0);
    EXPECT_EQ(mDelay.In(0)->GetQueueMode(), KTAVPinQueueModeThreaded);
    // Far older than the clock or far newer: no hold-back either way.
    ASSERT_TRUE(mDelay.Write(0, MakeConstantBlock(0.5f, 960, 2, 7000000)).Succeeded());
    ASSERT_TRUE(mLog->WaitFor(1));
    EXPECT_EQ(mLog->Entries()[0].timestampUs, 7000000);
}

TEST_F(KTAVFilterDelayTest, AHundredMillisecondsHoldsEachBufferUntilItIsThatOldAndRestampsIt)
{
    mDelay->SetIntProperty(kKTAVPropSourceAudioDelayMs, 100);
    EXPECT_EQ(mDelay->GetIntProperty(kKTAVPropSourceAudioDelayMs), 100);
    EXPECT_EQ(MaxBufferCount(), 2);
    EXPECT_EQ(HoldBack(), 100);

    sNowUs = 5000000;
    const auto block = MakeConstantBlock(0.5f, 960, 2, 5000000);
    ASSERT_TRUE(mDelay.Write(0, block).Succeeded());
    for (int64_t now = 5000000; now < 5100000; now += 1000) {
        sNowUs = now;
        ASSERT_EQ(mLog->Count(), 0u) << "delivered at " << now;
    }
    sNowUs = 5100000;
    ASSERT_TRUE(mLog->WaitFor(1));
    const auto entry = mLog->Entries()[0];
    EXPECT_EQ(entry.buffer, block);
    EXPECT_EQ(entry.timestampUs, 5100000);
    EXPECT_GE(entry.arrivedUs, 5100000);
}

TEST_F(KTAVFilterDelayTest, TheQueueFollowsTheStreamFormat)
{
    // 44.1 kHz mono float: 4 bytes a frame.
    ASSERT_TRUE(mDelay.Write(0, MakeFloatBlock(std::vector<float>(441, 0.1f), 1, 0, 10000, 44100)).Succeeded());
    ASSERT_TRUE(mLog->WaitFor(1));
    mDelay->SetAudioDelayMsec(400);
    EXPECT_EQ(MaxBufferCount(), 10);
    mDelay->SetAudioDelayMsec(2000);
    EXPECT_EQ(MaxBufferCount(), 50);
}

TEST_F(KTAVFilterDelayTest, TheCountIsWholeFortyMillisecondBuffers)
{
    struct Case {
        int64_t delay;
        int count;
        int holdBack;
    };
    // 384 bytes a millisecond over 15360 bytes a buffer; a negative delay
    // holds nothing back.
    for (const Case& c : {Case{0, 0, 0}, Case{39, 0, 39}, Case{40, 1, 40}, Case{100, 2, 100}, Case{2000, 50, 2000},
                          Case{-250, -6, -250}}) {
        SCOPED_TRACE(c.delay);
        mDelay->SetAudioDelayMsec(c.delay);
        EXPECT_EQ(MaxBufferCount(), c.count);
        EXPECT_EQ(HoldBack(), c.holdBack);
        EXPECT_EQ(mDelay->GetIntProperty(kKTAVPropSourceAudioDelayMs), c.delay);
    }
}

TEST_F(KTAVFilterDelayTest, WithoutRoomForTheDelayBuffersStillPassAndANegativeDelayMovesStampsBack)
{
    // Below 40 ms the queue is sized for no buffer at all; each still passes.
    mDelay->SetAudioDelayMsec(0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(mDelay.Write(0, MakeConstantBlock(0.5f, 960, 2, 1000000 + i * 20000)).Succeeded());
        ASSERT_TRUE(mLog->WaitFor(static_cast<size_t>(i + 1)));
    }
    mDelay->SetAudioDelayMsec(-250);
    ASSERT_TRUE(mDelay.Write(0, MakeConstantBlock(0.5f, 960, 2, 5000000)).Succeeded());
    ASSERT_TRUE(mLog->WaitFor(6));
    const auto entries = mLog->Entries();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(entries[i].timestampUs, 1000000 + i * 20000);
    EXPECT_EQ(entries[5].timestampUs, 4750000);
}

TEST_F(KTAVFilterDelayTest, ADelaySetBeforeInitIsStoredAndInitClearsIt)
{
    mDelay.Deinit();
    mDelay->SetAudioDelayMsec(300);
    EXPECT_EQ(mDelay->GetAudioDelayMsec(), 300);
    EXPECT_EQ(mDelay->ConfigureInputQueue(300).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mDelay->InputMediaBufferReceived(nullptr, 0, MakeConstantBlock(0.5f)).GetCode(),
              KTAVResult::ErrNotInitialized);
    ASSERT_TRUE(mDelay.Init().Succeeded());
    EXPECT_EQ(mDelay->GetAudioDelayMsec(), 0);
    EXPECT_EQ(mDelay->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mDelay->InputMediaBufferReceived(nullptr, 0, MakeConstantBlock(0.5f)).GetCode(),
              KTAVResult::ErrInvalidState);
}

} // namespace
