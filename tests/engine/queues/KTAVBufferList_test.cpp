#include "engine/queues/KTAVBufferList.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "QueueTestSupport.h"

// The queue's list against a plain deque that erases from the middle: long
// random runs of adds, removals from the front and evictions at random
// positions must keep the same buffers in the same order.

namespace {

using namespace queuetest;

std::vector<KTAVMediaBuffer*> Contents(const KTAVBufferList& list)
{
    std::vector<KTAVMediaBuffer*> out;
    for (const KTAVMediaBufferPtr& buffer : list)
        out.push_back(buffer.get());
    return out;
}

std::vector<KTAVMediaBuffer*> Contents(const std::deque<KTAVMediaBufferPtr>& deque)
{
    std::vector<KTAVMediaBuffer*> out;
    for (const KTAVMediaBufferPtr& buffer : deque)
        out.push_back(buffer.get());
    return out;
}

TEST(KTAVBufferList, RandomRunsKeepTheOrderOfAPlainDeque)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        KTAVBufferList list;
        std::deque<KTAVMediaBufferPtr> reference;
        int64_t stamp = 0;
        for (int step = 0; step < 5000; ++step) {
            const unsigned pick = random() % 10;
            if (pick < 5 || reference.empty()) {
                auto buffer = TestVideoBuffer::Make(++stamp);
                list.push_back(buffer);
                reference.push_back(buffer);
            } else if (pick < 7) {
                ASSERT_EQ(list.front().get(), reference.front().get());
                list.pop_front();
                reference.pop_front();
            } else if (pick < 9) {
                const size_t index = random() % reference.size();
                KTAVMediaBufferPtr taken = list.TakeAt(index);
                ASSERT_EQ(taken.get(), reference[index].get()) << "seed " << seed << " step " << step;
                reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(index));
            } else if (random() % 50 == 0) {
                list.clear();
                reference.clear();
            }
            ASSERT_EQ(list.size(), reference.size()) << "seed " << seed << " step " << step;
            ASSERT_EQ(list.empty(), reference.empty());
            if (!reference.empty()) {
                ASSERT_EQ(list.front().get(), reference.front().get());
                ASSERT_EQ(list.back().get(), reference.back().get());
            }
            ASSERT_EQ(Contents(list), Contents(reference)) << "seed " << seed << " step " << step;
        }
    }
}

// A full queue that is never drained: evictions alone must not let the list
// grow without bound.
TEST(KTAVBufferList, EvictionsAloneDoNotGrowTheList)
{
    KTAVBufferList list;
    std::vector<std::weak_ptr<KTAVMediaBuffer>> evicted;
    for (int i = 0; i < 30; ++i)
        list.push_back(TestVideoBuffer::Make(i));
    for (int i = 0; i < 10000; ++i) {
        evicted.push_back(list.TakeAt(static_cast<size_t>(i * 7 % 30)));
        list.push_back(TestVideoBuffer::Make(100 + i));
    }
    EXPECT_EQ(list.size(), 30u);
    // Every evicted buffer was handed out and is gone once dropped.
    for (const auto& gone : evicted)
        EXPECT_TRUE(gone.expired());
}

} // namespace
