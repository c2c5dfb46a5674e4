#include "engine/usb/CUSBMultiReaderIsochSorrelRT.h"
#include "engine/usb/KTAVUSBDeviceInterface.h"
#include "engine/usb/SorrelRTUSBInterface.h"

#include "SimulatedSorrelPipes.h"
#include "StreamingTestDevice.h"
#include "portable-core/threads/CNoxThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Checks every byte against the device's counting stream and wakes the test
// once enough has arrived.
class CheckingClient : public CReadDataClient {
public:
    CheckingClient() : CReadDataClient(nullptr) {}
    int32_t GetReadSize() override { return 0; }
    int32_t AddReadData(uint8_t* data, int32_t length, int32_t*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        spans.push_back(length);
        if (statistics != nullptr)
            inFlight.push_back(statistics->readsInFlight.load());
        for (int32_t i = 0; i < length; ++i)
            inOrder = inOrder && data[i] == static_cast<uint8_t>(received++ % 251);
        wake.notify_all();
        return 0;
    }
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<int32_t> spans;
    // The reads in flight while each span was handed over.
    const KTAVUSBReadStatistics* statistics = nullptr;
    std::vector<int32_t> inFlight;
    uint64_t received = 0;
    bool inOrder = true;
};

TEST(USBTransportConcurrency, IsochronousReaderOnAStreamingThreadDeliversEveryByteAndDrainsOnStop)
{
    using Fault = IOUSBSimulatedTransfers::FrameFault;
    constexpr uint64_t kReadBytes = 160 * 0x4000;
    SimulatedSorrelPipes pipes(3, 1);
    uint64_t sent = 0;
    pipes.Pipes().SetByteSource([&sent](uint8_t* data, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i)
            data[i] = static_cast<uint8_t>(sent++ % 251);
    });
    // First read starts at frame 1216: a short and a not-sent frame in it.
    pipes.Pipes().InjectFrameFault(1216 + 3, Fault::Short, 77);
    pipes.Pipes().InjectFrameFault(1216 + 200, Fault::NotSent, 0);

    auto client = std::make_shared<CheckingClient>();
    auto device = std::make_shared<StreamingTestDevice>(pipes, client);
    client->statistics = &device->mStatistics;
    ASSERT_EQ(device->StartStreaming(nullptr, nullptr, nullptr).GetCode(), KTAVResult::Ok);

    // Four reads in flight once started.
    while (pipes.Pipes().GetPendingReadCount() < 4)
        std::this_thread::yield();
    EXPECT_EQ(device->mReader.GetPendingReads(), 4);
    pipes.Pipes().StartPacing();
    {
        std::unique_lock<std::mutex> lock(client->mutex);
        client->wake.wait(lock, [&] { return client->spans.size() >= 6; });
    }
    // Stop from the test thread, as the source unit does: the reads in flight
    // drain and the last one ends the run loop, after which the thread ends.
    const uint64_t sentAtStop = pipes.Pipes().GetSentByteCount();
    {
        // Until the stop, every completing read found the other three queued.
        std::lock_guard<std::mutex> lock(client->mutex);
        EXPECT_EQ(client->inFlight, std::vector<int32_t>(client->inFlight.size(), 4));
    }
    device->StopStreaming();
    pipes.Pipes().StopPacing();

    EXPECT_FALSE(device->IsStreaming());
    EXPECT_EQ(device->mStartStatus, 0);
    EXPECT_EQ(device->mReader.GetPendingReads(), 0);
    EXPECT_EQ(pipes.Pipes().GetPendingReadCount(), 0u);
    device->WaitForRunLoopEnd();
    {
        std::lock_guard<std::mutex> lock(device->mMutex);
        EXPECT_EQ(device->mRunLoopsEnded, 1);
        // Only the reads in flight at the stop ended after it; none was
        // submitted again.
        EXPECT_LE(device->mSentAtRunLoopEnd - sentAtStop, 4 * kReadBytes);
        EXPECT_EQ(device->mSentAtRunLoopEnd, pipes.Pipes().GetSentByteCount());
    }
    EXPECT_EQ(pipes.Pipes().GetLastCompletionThreadName(0),
              std::string("KTAVUSBDeviceInterface-Streaming").substr(0, 15));

    std::lock_guard<std::mutex> lock(client->mutex);
    EXPECT_TRUE(client->inOrder);
    EXPECT_EQ(client->received, pipes.Pipes().GetSentByteCount());
    ASSERT_GE(client->spans.size(), 4u);
    // Split at the short frame (frames 0 to 3) and around the not-sent frame.
    EXPECT_EQ(client->spans[0], 3 * 0x4000 + 77);
    EXPECT_EQ(client->spans[1], 156 * 0x4000);
    EXPECT_EQ(client->spans[2], 40 * 0x4000);
    EXPECT_EQ(client->spans[3], 119 * 0x4000);
}

TEST(USBTransportConcurrency, InterruptReadCompletesOnTheInterruptThread)
{
    SimulatedSorrelPipes pipes;
    SorrelRTUSBInterface transport(pipes.streaming.get(), pipes.interrupt.get());
    EXPECT_TRUE(transport.StartInterruptThread());
    EXPECT_TRUE(transport.StartInterruptThread());
    transport.StartInterruptRead();
    ASSERT_TRUE(transport.IsInterruptReadPending());
    // Wait for the thread's event source, then let the device raise the line.
    while (pipes.interrupt->GetInterfaceAsyncEventSource() == nullptr)
        std::this_thread::yield();
    ASSERT_TRUE(pipes.Pipes().FireInterrupt(1));
    while (transport.IsInterruptReadPending())
        std::this_thread::yield();
    EXPECT_TRUE(transport.IsInterruptReadArmed());
    while (pipes.Pipes().GetLastCompletionThreadName(1).empty())
        std::this_thread::yield();
    // The kernel keeps the first 15 bytes of a thread name.
    EXPECT_EQ(pipes.Pipes().GetLastCompletionThreadName(1), std::string("SorrelRT_Interrupt").substr(0, 15));
    // Received: stopping aborts nothing and clears armed.
    transport.StopInterruptRead();
    EXPECT_FALSE(transport.IsInterruptReadArmed());
    EXPECT_TRUE(transport.StopInterruptThread());
    EXPECT_FALSE(transport.StopInterruptThread());
}

} // namespace
