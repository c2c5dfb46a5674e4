// The sync-frame test is installed while other threads ask for it: every
// answer is the parser's or the missing test's, never a torn read.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "portable-core/base/NoxSyncFrame.h"
#include "tests/engine/codecs/bitstream/H264TestStreams.h"

namespace {

using namespace h264test;

TEST(SyncFrameHookConcurrencyTest, InstallWhileAsking) {
    const H264StreamInfo base = BaseRecord();
    const Bytes key = Concat({SpsNal(base), PpsNal(base), SliceNal(base, {}), {0, 0, 0, 1, 0x0C, 0xFF, 0x80, 0, 0, 0}});
    NoxSetSyncFrameTest(kNoxCodecTypeH264, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> sawTrue{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t)
        askers.emplace_back([&] {
            while (!stop.load()) {
                if (IsSyncFrame(kNoxCodecTypeH264, key.data(), key.size()))
                    sawTrue.fetch_add(1);
            }
        });
    for (int i = 0; i < 2000; ++i) {
        InstallBitstreamSyncFrameTests();
        NoxSetSyncFrameTest(kNoxCodecTypeH264, nullptr);
    }
    InstallBitstreamSyncFrameTests();
    // Every asker sees the installed test from now on.
    while (sawTrue.load() < 100)
        std::this_thread::yield();
    stop.store(true);
    for (std::thread& t : askers)
        t.join();
    EXPECT_TRUE(IsSyncFrame(kNoxCodecTypeH264, key.data(), key.size()));
}

}  // namespace
