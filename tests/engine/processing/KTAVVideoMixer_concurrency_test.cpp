/*
 * Pulls 600 frames from a mixer while a sink reads the earlier ones on its own worker, then checks
 * that each buffer was seen with the stamp and repeat flag expected for its tick. One tick in four
 * has a real picture and the rest are repeats, so a repeat that reused an earlier buffer object
 * could change a stamp the worker has yet to read. The sink keeps its readings under a mutex, and
 * the test thread works on copies of them.
 */
#include "engine/processing/KTAVVideoMixer.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/engine/processing/KTAVVideoUnitTest.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// A sink's Threaded input: its worker reads each buffer's stamp, flag and
// picture while the video thread goes on pulling.
class KTAVReadingSink : public KTAVTestSink {
public:
    KTAVReadingSink() : KTAVTestSink("reading sink") {}

    struct Seen {
        int64_t timestampUs;
        bool repeated;
        uint32_t pictureSum;
    };
    std::vector<Seen> SeenBuffers()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int, const KTAVMediaBufferPtr& buffer) override
    {
        Seen seen{buffer->GetTimestamp().GetMicroseconds(), buffer->IsRepeated(), 0};
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        if (lock.IsLocked()) {
            // The sum isn't compared with anything; it makes the worker touch the picture's memory
            // while more pulls go on.
            for (int64_t i = 0; i < ram->GetSize(); i += 97)
                seen.pictureSum += ram->GetData()[i];
        }
        // Taken after the picture is read, so the test thread's polling isn't held up by the
        // reading.
        std::lock_guard<std::mutex> guard(mMutex);
        mSeen.push_back(seen);
    }

private:
    std::mutex mMutex;
    std::vector<Seen> mSeen;
};

using KTAVVideoMixerConcurrencyTest = KTAVVideoUnitTest;

TEST_F(KTAVVideoMixerConcurrencyTest, RepeatsPulledWhileASinkWorkerReadsEarlierOnesKeepTheirStamps)
{
    constexpr int kTicks = 600;
    constexpr int64_t kFrameUs = 16667;
    KTAVUnitHarness<KTAVVideoMixer> mixer(KTAVFilterCreationDescriptor{4, false});
    KTAVUnitHarness<KTAVReadingSink> sink;
    ASSERT_TRUE(mixer.Init().Succeeded());
    ASSERT_TRUE(mixer.Run().Succeeded());
    ASSERT_TRUE(sink.Init().Succeeded());
    ASSERT_TRUE(sink.Run().Succeeded());
    // Room for all the ticks, so the queue's limit isn't met even if the worker reads nothing
    // until the end.
    sink.In(0)->GetQueue()->SetMaxBufferCount(kTicks + 1);

    std::vector<int64_t> sent;
    for (int tick = 0; tick < kTicks; ++tick) {
        const int64_t due = tick * kFrameUs;
        // A real picture every fourth tick, repeats in between.
        if (tick % 4 == 0) {
            ASSERT_TRUE(mixer.Write(0, Picture(due, static_cast<uint8_t>(tick))).Succeeded());
        }
        mixer->RequestVideoFrame(KTAVTimestamp(due), 0);
        std::shared_ptr<KTAVVideoBuffer> frame;
        ASSERT_TRUE(mixer->PullVideoFrame(KTAVTimestamp(due), &frame, 0).Succeeded());
        sent.push_back(due);
        ASSERT_TRUE(sink.Write(0, frame).Succeeded());
    }
    // The receiver counts a buffer before the worker has read it: wait for
    // the readings themselves.
    ASSERT_TRUE(TestWaitUntil([&] { return sink->SeenBuffers().size() >= sent.size(); }));
    const auto seen = sink->SeenBuffers();
    ASSERT_EQ(seen.size(), sent.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        // The index is the tick: entry 5 must carry 5 * 16667 = 83335 and, as 5 % 4 is 1, the
        // repeat flag.
        EXPECT_EQ(seen[i].timestampUs, sent[i]);
        EXPECT_EQ(seen[i].repeated, i % 4 != 0);
    }
    sink.Deinit();
    mixer.Deinit();
}

} // namespace
