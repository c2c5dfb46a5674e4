/*
 * Pins down three small contracts that queues and pins share: the start values of a statistics
 * record, the text for each queue mode and the interface through which a queue hands over buffers.
 */
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/units/KTAVPinQueueMode.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

TEST(KTAVQueueStatisticsTest, AFreshRecordHoldsTheStartValues)
{
    // The two names must stay one type, so that a pin's record can be passed on as a queue's
    // without copying fields.
    static_assert(std::is_same_v<KTAVPinStatistics, KTAVQueueStatistics>);
    const KTAVPinStatistics record;
    EXPECT_EQ(record.queueMode, KTAVPinQueueModeNone);
    EXPECT_FALSE(record.isInput);
    // 0 would be a real pin, so -1 marks a record that belongs to none.
    EXPECT_EQ(record.pinIndex, -1);
    EXPECT_EQ(record.frameRate, 0.0);
    EXPECT_EQ(record.bufferCount, 0);
    EXPECT_EQ(record.byteCount, 0);
    EXPECT_EQ(record.maxBufferCount, 0);
    EXPECT_EQ(record.maxByteCount, 0);
    EXPECT_EQ(record.droppedBufferCount, 0);
    // Invalid rather than 0, since 0 is a time a buffer can carry.
    EXPECT_EQ(record.firstTimestamp, KTAVTimestamp::Invalid());
    EXPECT_EQ(record.lastTimestamp, KTAVTimestamp::Invalid());
    EXPECT_EQ(record.reserved, 0);
}

TEST(KTAVPinQueueModeTest, NamesOfTheModes)
{
    // Indexed by the mode's value, so the order here has to follow the enum from 0 to 6.
    const char* names[] = {"None", "Passthrough", "Threaded", "ThreadedBlocking",
                           "Pull", "PullBlocking", "PullRingBuffer"};
    for (int32_t mode = KTAVPinQueueModeNone; mode <= KTAVPinQueueModePullRingBuffer; ++mode)
        EXPECT_STREQ(KTAVPinQueueModeName(mode), names[mode]);
    // One past the last mode and one before the first: both give an empty string, not null, which
    // EXPECT_STREQ would tell apart.
    EXPECT_STREQ(KTAVPinQueueModeName(7), "");
    EXPECT_STREQ(KTAVPinQueueModeName(-1), "");
}

// A receiver as a queue sees it: through the interface, with an empty sender.
class CountingReceiver : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr&) override
    {
        ++received;
        // Answers with an error if a sender does come along, so the test's success shows that the
        // empty one arrived.
        return sender ? KTAVResult(KTAVResult::ErrInvalidParameter) : KTAVResult(KTAVResult::Ok);
    }
    std::string GetDelegateName() override { return "Counting"; }
    int received = 0;
};

TEST(KTAVMediaBufferDelegateTest, ReceiversAreReachedThroughTheInterface)
{
    auto receiver = std::make_shared<CountingReceiver>();
    // A weak pointer does not keep the receiver alive, so the test holds its own reference.
    std::weak_ptr<KTAVMediaBufferDelegate> target = receiver;
    EXPECT_TRUE(target.lock()->ReceiveMediaBuffer(KTAVUnitPtr(), KTAVMediaBufferPtr()).Succeeded());
    EXPECT_EQ(target.lock()->GetDelegateName(), "Counting");
    EXPECT_EQ(receiver->received, 1);
}

} // namespace
