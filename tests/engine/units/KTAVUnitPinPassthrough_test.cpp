#include "engine/queues/KTAVThreadedBufferQueue.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestReceiver.h"

#include <gtest/gtest.h>

#include <memory>

// A started passthrough pin hands each buffer straight to itself instead of
// through its queue. Held to the queue's own delivery (a passthrough queue
// whose target is a receiver): in every pin state, both deliver the same
// buffers and answer the same.

namespace {

enum class Step { Construct, Start, PullMode, BackToPassthrough, Released };

TEST(KTAVUnitPinPassthroughTest, PinDeliversAsItsPassthroughQueueWould)
{
    struct Case {
        Step upTo;
        bool receiverFails;
    };
    const Case cases[] = {
        {Step::Construct, false},         {Step::Start, false},         {Step::Start, true},
        {Step::PullMode, false},          {Step::BackToPassthrough, false}, {Step::BackToPassthrough, true},
        {Step::Released, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.upTo) * 2 + (c.receiverFails ? 1 : 0));
        auto pin = std::make_shared<KTAVUnitOutputPin>(0, nullptr, KTAVPinQueueModePassthrough);
        auto viaPin = std::make_shared<KTAVTestReceiver>("via pin");
        pin->AddReceiver(viaPin);
        // The reference: the queue the pin would hand the buffer to, with the
        // pin's receiver as its target.
        KTAVThreadedBufferQueue reference("reference", KTAVThreadedBufferQueue::kPassthrough, 120, 1 << 30);
        auto viaQueue = std::make_shared<KTAVTestReceiver>("via queue");
        bool referenceDelivers = false;
        if (c.upTo >= Step::Start) {
            ASSERT_TRUE(pin->Start().Succeeded());
            reference.Start(viaQueue);
            referenceDelivers = true;
        }
        if (c.upTo >= Step::PullMode) {
            ASSERT_TRUE(pin->SetQueueMode(KTAVPinQueueModePull).Succeeded());
            referenceDelivers = false;
        }
        if (c.upTo >= Step::BackToPassthrough) {
            ASSERT_TRUE(pin->SetQueueMode(KTAVPinQueueModePassthrough).Succeeded());
            referenceDelivers = true;
        }
        if (c.upTo >= Step::Released) {
            pin->Release();
            reference.Stop();
        }
        if (c.receiverFails) {
            viaPin->SetResult(KTAVResult::ErrInvalidState);
            viaQueue->SetResult(KTAVResult::ErrInvalidState);
        }
        for (int64_t serial = 1; serial <= 3; ++serial) {
            const KTAVResult pinResult = pin->AddBuffer(KTAVTestMediaBuffer::Make(serial));
            // A pin that does not deliver (not started, or a pull pin) keeps
            // or drops the buffer and answers Ok.
            const KTAVResult expected =
                referenceDelivers ? reference.AddBuffer(KTAVTestMediaBuffer::Make(serial)) : KTAVResult(KTAVResult::Ok);
            EXPECT_EQ(pinResult.GetCode(), expected.GetCode());
        }
        EXPECT_EQ(viaPin->Count(), referenceDelivers ? viaQueue->Count() : 0u);
        EXPECT_EQ(pin->AddBuffer(nullptr).GetCode(), reference.AddBuffer(nullptr).GetCode());
        EXPECT_EQ(pin->GetStatistics().bufferCount, 3);
    }
}

} // namespace
