/*
 * Drives the isochronous and bulk USB readers against simulated pipes, entirely on the test's own
 * thread. A byte source fills the reads with a counting pattern, moving the bus or completing a
 * bulk read queues the completions, and turning the run loop delivers them to a recording client.
 * Nothing reaches the client before the loop is turned, so a test moves the bus first and serves
 * second. Once the stopping flag is set, finished reads aren't queued again and the last one stops
 * the loop, which is how reads are drained before their reader is destroyed.
 */
#include "engine/usb/CUSBMultiReaderBulkSorrelRT.h"
#include "engine/usb/CUSBMultiReaderIsochSorrelRT.h"

#include "SimulatedSorrelPipes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// The device's stream: byte n is n mod 251.
void CountingSource(uint64_t& position, uint8_t* data, uint32_t length)
{
    // The position lives with the caller, so the pattern runs on from one call to the next. As 251
    // doesn't divide the interval size, a lost interval shows: 0x4000 mod 251 is 69, so the bytes
    // after it would be off by 69. A pattern repeating every 256 bytes would hide it.
    for (uint32_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(position++ % 251);
}

class RecordingClient : public CReadDataClient {
public:
    RecordingClient() : CReadDataClient(nullptr) {}
    int32_t GetReadSize() override { return 0; }
    int32_t AddReadData(uint8_t* data, int32_t length, int32_t* carryOver) override
    {
        // Throws before anything is recorded, and goes on throwing until the test clears the flag.
        if (throwNext)
            throw std::runtime_error("client fault");
        spans.push_back(length);
        // After the first mismatch the && skips the increment as well, so received stops one past
        // the bad byte and inOrder stays false.
        for (int32_t i = 0; i < length; ++i)
            inOrder = inOrder && data[i] == static_cast<uint8_t>(received++ % 251);
        *carryOver = giveBack;
        return answer;
    }
    std::vector<int32_t> spans;
    uint64_t received = 0;
    bool inOrder = true;
    // Returned from every call; anything but 0 makes the reader stop with that value as its error.
    int32_t answer = 0;
    int32_t giveBack = 0;
    bool throwNext = false;
};

constexpr int32_t kInterval = 0x4000;
// 16384 * 160 = 2621440 bytes for one read.
constexpr int32_t kRead = kInterval * 160;
// First read: (1000 + 160 + 57) with the low three bits cleared.
constexpr uint64_t kFirstFrame = 1216;

class IsochReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pipes.Pipes().SetByteSource([this](uint8_t* data, uint32_t length) { CountingSource(sent, data, length); });
        // The source goes into the run loop of the current thread, so completions run inside Serve
        // and the client needs no lock.
        ASSERT_EQ(pipes.streaming->CreateInterfaceAsyncEventSource(&source), kIOReturnSuccess);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        reader = std::make_unique<CUSBMultiReaderIsochSorrelRT>(client, pipes.deviceInterface.get(),
                                                                pipes.streaming.get(), &statistics, &stopping, 1,
                                                                kInterval);
    }
    void TearDown() override
    {
        // Let what is left drain before the reader goes.
        stopping = true;
        // Four reads of 160 frames cover 640 frames, so 10000 is ample to finish whatever a test
        // left queued. The completions still have to be served before the reader is reset, because
        // they call into it.
        pipes.Pipes().AdvanceFrames(10000);
        Serve();
        reader.reset();
        CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        // The fixture owns the reference it got from the Create call; removing the source only
        // ends the run loop's own hold on it.
        CFRelease(source);
    }
    // Runs the completions queued so far; true when one of them stopped the loop.
    bool Serve() { return CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false) == kCFRunLoopRunStopped; }
    // Moves the bus on until the first n reads are complete.
    void CompleteReads(int n)
    {
        // For n = 1 the target is 1216 + 160 = 1376, so the bus moves 376 frames from 1000; n = 2
        // then adds 160. Within a test n must not go down, since the unsigned difference would
        // wrap.
        const uint64_t target = kFirstFrame + 160u * static_cast<uint64_t>(n);
        pipes.Pipes().AdvanceFrames(target - frame);
        frame = target;
    }
    // Where CompleteReads believes the bus to be, beginning at frame 1000. Direct calls to
    // AdvanceFrames don't update it, so a CompleteReads after one would move the bus too far.
    uint64_t frame = 1000;

    SimulatedSorrelPipes pipes;
    uint64_t sent = 0;
    CFRunLoopSourceRef source = nullptr;
    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
    KTAVUSBReadStatistics statistics;
    std::atomic<bool> stopping{false};
    // Declared last and so destroyed first, as it holds pointers to the pipes, the statistics and
    // the stopping flag above.
    std::unique_ptr<CUSBMultiReaderIsochSorrelRT> reader;
};

TEST_F(IsochReaderTest, FullReadIsOneSpanAndIsResubmitted)
{
    ASSERT_EQ(reader->Start(), 0);
    EXPECT_EQ(reader->GetPendingReads(), 4);
    EXPECT_EQ(reader->GetDescriptor(0).startFrame, kFirstFrame);
    // Read buffers begin on a 4096-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(reader->GetDescriptor(1).data) % 4096, 0u);
    CompleteReads(1);
    EXPECT_FALSE(Serve());
    EXPECT_EQ(client->spans, std::vector<int32_t>{kRead});
    EXPECT_TRUE(client->inOrder);
    // Still four, because the finished read was queued again from its own completion.
    EXPECT_EQ(reader->GetPendingReads(), 4);
}

TEST_F(IsochReaderTest, SpansSplitAtShortAndNotSentFrames)
{
    using Fault = IOUSBSimulatedTransfers::FrameFault;
    // A short frame ends its span with the bytes it has, and a frame that wasn't sent or came too
    // old leaves a gap. Frames 0 and 1 plus 100 bytes give the first span, 3 to 9 plus 5 bytes the
    // second, then 11 to 19, 21 to 29 and 31 to 159.
    pipes.Pipes().InjectFrameFault(kFirstFrame + 2, Fault::Short, 100);
    pipes.Pipes().InjectFrameFault(kFirstFrame + 10, Fault::Short, 5);
    pipes.Pipes().InjectFrameFault(kFirstFrame + 20, Fault::NotSent, 0);
    pipes.Pipes().InjectFrameFault(kFirstFrame + 30, Fault::TooOld, 0);
    ASSERT_EQ(reader->Start(), 0);
    CompleteReads(1);
    Serve();
    EXPECT_EQ(client->spans,
              (std::vector<int32_t>{2 * kInterval + 100, 7 * kInterval + 5, 9 * kInterval, 9 * kInterval,
                                    129 * kInterval}));
    EXPECT_TRUE(client->inOrder);
    EXPECT_EQ(client->received, sent);
    // Faults of single frames only shape the spans; they don't count as an error of the reader.
    EXPECT_EQ(reader->GetError(), 0);
}

TEST_F(IsochReaderTest, AbortedReadDeliversNothingAndIsNotResubmitted)
{
    pipes.Pipes().InjectReadFault(IOUSBSimulatedTransfers::ReadFault::Aborted);
    ASSERT_EQ(reader->Start(), 0);
    CompleteReads(1);
    Serve();
    EXPECT_TRUE(client->spans.empty());
    // The other three stay queued: an aborted read is dropped and its error kept, even with no
    // stop asked for.
    EXPECT_EQ(reader->GetPendingReads(), 3);
    EXPECT_EQ(reader->GetError(), kIOReturnAborted);
}

TEST_F(IsochReaderTest, StopDrainsEveryReadAndTheLastStopsTheRunLoop)
{
    ASSERT_EQ(reader->Start(), 0);
    stopping = true;
    // The isochronous reader never resets its pipe.
    reader->AbortReads(true);
    EXPECT_EQ(reader->GetPendingReads(), 4);
    // One read per turn: the first three completions leave the loop running, and only the fourth,
    // with nothing left pending, stops it.
    for (int i = 1; i <= 3; ++i) {
        CompleteReads(i);
        EXPECT_FALSE(Serve());
    }
    CompleteReads(4);
    EXPECT_TRUE(Serve());
    EXPECT_EQ(client->spans.size(), 4u);
    // Data that arrives while the reader drains is still delivered, so no byte sent before the end
    // is lost.
    EXPECT_EQ(client->received, sent);
    EXPECT_EQ(reader->GetPendingReads(), 0);
    // An ordinary stop leaves -1 as the error, and the next Start sets it back to 0.
    EXPECT_EQ(reader->GetError(), -1);
    stopping = false;
    EXPECT_EQ(reader->Start(), 0);
    EXPECT_EQ(reader->GetError(), 0);
    EXPECT_EQ(reader->GetPendingReads(), 4);
}

TEST_F(IsochReaderTest, FailedFirstFrameQueryEndsStartThenReadsGoAsSoonAsPossible)
{
    pipes.Pipes().SetBusFrameFailure(kIOReturnNoDevice);
    EXPECT_EQ(reader->Start(), kIOReturnNoDevice);
    EXPECT_EQ(reader->GetPendingReads(), 0);
    pipes.Pipes().SetBusFrameFailure(0);
    ASSERT_EQ(reader->Start(), 0);
    // The frame query works again, but after the earlier failure the reads of this Start go out
    // without a computed frame number.
    EXPECT_EQ(reader->GetDescriptor(0).startFrame, CUSBMultiReaderIsoch::kAsSoonAsPossible);
    EXPECT_EQ(reader->GetPendingReads(), 4);
}

TEST_F(IsochReaderTest, ClientErrorOrExceptionStopsTheReader)
{
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        // On the throwing pass the answer is 0, so the exception alone can be what stops the
        // reader. The second pass also shows that a reader stopped by an error can be started
        // again.
        client->answer = throws ? 0 : -7;
        client->throwNext = throws;
        stopping = false;
        ASSERT_EQ(reader->Start(), 0);
        pipes.Pipes().AdvanceFrames(10000);
        EXPECT_TRUE(Serve());
        EXPECT_EQ(reader->GetError(), throws ? kUSBMultiReaderClientException : -7);
        EXPECT_EQ(reader->GetPendingReads(), 0);
    }
}

TEST_F(IsochReaderTest, FailedResubmissionStopsTheReader)
{
    ASSERT_EQ(reader->Start(), 0);
    // Injected after Start, so it hits the resubmission of the first finished read and not one of
    // the initial four.
    pipes.Pipes().InjectReadFault(IOUSBSimulatedTransfers::ReadFault::FailSubmission);
    CompleteReads(1);
    Serve();
    EXPECT_EQ(reader->GetError(), kIOReturnNoResources);
    EXPECT_EQ(reader->GetPendingReads(), 3);
}

TEST(IsochReaderSpeed, NextFrameAdvancesBySpeed)
{
    struct Case {
        uint8_t speed;
        uint64_t secondStart;
    };
    // Full speed: by the frame count; high speed: by count / 8; SuperSpeed:
    // the platform's as-soon-as-possible value.
    for (const Case& c : {Case{1, kFirstFrame + 160}, Case{2, kFirstFrame + 20},
                          Case{3, CUSBMultiReaderIsoch::kAsSoonAsPossible}}) {
        SCOPED_TRACE(static_cast<int>(c.speed));
        SimulatedSorrelPipes pipes(c.speed);
        KTAVUSBReadStatistics statistics;
        std::atomic<bool> stopping{false};
        CUSBMultiReaderIsochSorrelRT reader(std::make_shared<RecordingClient>(), pipes.deviceInterface.get(),
                                            pipes.streaming.get(), &statistics, &stopping, 1, kInterval);
        ASSERT_EQ(reader.Start(), 0);
        // With the first read at 1216, full speed puts the second at 1216 + 160 = 1376. At high
        // speed eight intervals fit in one frame, so it starts at 1216 + 160 / 8 = 1236.
        EXPECT_EQ(reader.GetDescriptor(1).startFrame, c.secondStart);
        EXPECT_EQ(reader.IsHighSpeedOrAbove(), c.speed >= 2);
        // The reader, flag and statistics are locals, so its reads have to end before the scope
        // does. The abort finishes them without moving the bus, and one turn of the loop delivers
        // their completions.
        stopping = true;
        pipes.Pipes().AbortPipe(0, 1);
        CFRunLoopSourceRef source = nullptr;
        pipes.streaming->CreateInterfaceAsyncEventSource(&source);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        CFRelease(source);
    }
}

TEST(IsochReaderBandwidth, EachBandwidthClassKeepsFourReadsOf160Intervals)
{
    struct Case {
        uint8_t alternate;
        int32_t bytesPerInterval;
        int32_t readBytes;
    };
    // The size of a read grows with the alternate setting while its 160 intervals stay: 0x8000 *
    // 160 = 5242880 and 0xC000 * 160 = 7864320.
    for (const Case& c : {Case{1, 0x4000, 2621440}, Case{2, 0x8000, 5242880}, Case{3, 0xC000, 7864320}}) {
        SCOPED_TRACE(static_cast<int>(c.alternate));
        SimulatedSorrelPipes pipes(3, c.alternate);
        uint64_t sent = 0;
        pipes.Pipes().SetByteSource([&sent](uint8_t* data, uint32_t length) { CountingSource(sent, data, length); });
        CFRunLoopSourceRef source = nullptr;
        ASSERT_EQ(pipes.streaming->CreateInterfaceAsyncEventSource(&source), kIOReturnSuccess);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        auto client = std::make_shared<RecordingClient>();
        KTAVUSBReadStatistics statistics;
        std::atomic<bool> stopping{false};
        CUSBMultiReaderIsochSorrelRT reader(client, pipes.deviceInterface.get(), pipes.streaming.get(), &statistics,
                                            &stopping, 1, c.bytesPerInterval);
        ASSERT_EQ(reader.Start(), 0);
        EXPECT_EQ(reader.GetPendingReads(), 4);
        EXPECT_EQ(pipes.Pipes().GetPendingReadCount(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(reader.GetDescriptor(i).size, c.readBytes);
            EXPECT_EQ(reader.GetDescriptor(i).frameCount, 160);
        }
        // The first read fills whole and comes back as one span; it is queued
        // again, so four stay in flight.
        pipes.Pipes().AdvanceFrames(kFirstFrame + 160 - 1000);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        EXPECT_EQ(client->spans, std::vector<int32_t>{c.readBytes});
        EXPECT_TRUE(client->inOrder);
        EXPECT_EQ(reader.GetPendingReads(), 4);

        stopping = true;
        // 1600 frames, more than the 640 that four queued reads can span.
        pipes.Pipes().AdvanceFrames(10 * 160);
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        EXPECT_EQ(reader.GetPendingReads(), 0);
        CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        CFRelease(source);
    }
}

// Takes over the fixture's run loop, client and pipes. Its isochronous reader is built too but not
// started here, so it adds no reads of its own.
class BulkReaderTest : public IsochReaderTest {};

TEST_F(BulkReaderTest, TimedOutReadDeliversItsBytesAndIsResubmitted)
{
    CUSBMultiReaderBulkSorrelRT bulk(client, pipes.deviceInterface.get(), pipes.streaming.get(), &statistics,
                                     &stopping, 2);
    ASSERT_EQ(bulk.Start(), 0);
    EXPECT_EQ(bulk.GetPendingReads(), 8);
    // A timeout can still carry data. Its 1000 bytes are handed on like those of a successful
    // read, and the read is queued again.
    ASSERT_TRUE(pipes.Pipes().CompleteBulkRead(0, 1000, kIOUSBTransactionTimeout));
    ASSERT_TRUE(pipes.Pipes().CompleteBulkRead(0, 0x100000, kIOReturnSuccess));
    Serve();
    EXPECT_EQ(client->spans, (std::vector<int32_t>{1000, 0x100000}));
    EXPECT_TRUE(client->inOrder);
    EXPECT_EQ(bulk.GetPendingReads(), 8);
    // A stop resets the pipe: every read ends aborted and the last stops the loop.
    stopping = true;
    // Unlike the isochronous reader, this one ends its reads at once and needs no further bus
    // activity, so the error left behind is the abort and not -1.
    bulk.AbortReads(true);
    EXPECT_TRUE(Serve());
    EXPECT_EQ(bulk.GetPendingReads(), 0);
    EXPECT_EQ(bulk.GetError(), kIOReturnAborted);
}

} // namespace
