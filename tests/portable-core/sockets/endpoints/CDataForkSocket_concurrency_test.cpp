#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portable-core/sockets/endpoints/CDataForkSocket.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

Int64 WriteBlock(CDataForkSocket& fork, Int64 count)
{
    std::vector<int32_t> frames(static_cast<size_t>(count), 1);
    CSocketWriteRequest request(kSequential, count, FramesAt(frames.data()));
    return fork.Write(request);
}

CCountedPtr<CDataPushSocket> NewSink()
{
    return CCountedPtr<CDataPushSocket>(new CTestSink());
}

}  // namespace

// One thread writes while another adds and removes outputs: every write ends,
// no output is written after it was released, and nothing reads freed storage.
TEST(CDataForkSocketConcurrency, OutputsChangeWhileAWriteWalksThem)
{
    CCountedPtr<CDataForkSocket> fork(new CDataForkSocket(Int32Traits(), false));
    std::vector<CCountedPtr<CDataPushSocket>> kept;
    for (int i = 0; i < 4; ++i) {
        kept.push_back(NewSink());
        fork->AddOutput(kept.back());
    }

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread writer([&] {
        while (!stop.load()) {
            WriteBlock(*fork, 16);
            blocks.fetch_add(1);
        }
    });

    // Enough changes that the array grows past its first block several times.
    for (int round = 0; round < 300; ++round) {
        std::vector<CCountedPtr<CDataPushSocket>> added;
        for (int i = 0; i < 20; ++i) {
            added.push_back(NewSink());
            ASSERT_EQ(fork->AddOutput(added.back()), 0);
        }
        for (int i = 0; i < 20; i += 2)
            fork->RemoveOutput(added[static_cast<size_t>(i)]);
        while (fork->GetOutputCount() > 4)
            fork->RemoveOutputAt(fork->GetOutputCount() - 1);
    }
    // Let the writer finish at least one block after the last change.
    const int seen = blocks.load();
    while (blocks.load() <= seen)
        std::this_thread::yield();
    stop.store(true);
    writer.join();

    EXPECT_EQ(fork->GetOutputCount(), 4);
    for (const auto& output : kept)
        EXPECT_FALSE(static_cast<CTestSink&>(*output).mCalls.empty());
}

// A write that finds no output, or an empty slot, waits until another thread
// provides one.
TEST(CDataForkSocketConcurrency, AWriteWaitsForAnOutputFromAnotherThread)
{
    CCountedPtr<CDataForkSocket> fork(new CDataForkSocket(Int32Traits(), true));
    CCountedPtr<CDataPushSocket> first = NewSink();
    std::atomic<Int64> written{-1};
    std::thread writer([&] { written.store(WriteBlock(*fork, 8)); });
    fork->AddOutput(first);
    writer.join();
    EXPECT_EQ(written.load(), 8);

    fork->RemoveOutputAt(0);
    fork->AddOutput(nullptr);
    CCountedPtr<CDataPushSocket> filler = NewSink();
    written.store(-1);
    std::thread second([&] { written.store(WriteBlock(*fork, 5)); });
    EXPECT_TRUE(fork->SetOutput(0, filler));
    second.join();
    EXPECT_EQ(written.load(), 5);
    EXPECT_EQ(static_cast<CTestSink&>(*filler).mCalls.size(), 1u);
}
