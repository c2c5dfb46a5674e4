// The sync-frame tests are installed while other threads ask for them: every
// answer is the parser's or the missing test's, never a torn read.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "portable-core/base/NoxSyncFrame.h"
#include "tests/engine/codecs/bitstream/H264TestStreams.h"
#include "tests/engine/codecs/bitstream/HEVCTestStreams.h"

namespace {

// Races four asking threads against a main thread that installs and clears the sync-frame test
// 2000 times, once for H.264 and once for HEVC. Each codec comes with a stream that the installed
// test answers with true, so a true answer shows that an asker met the installed state. After the
// last install the main thread waits for 100 true answers, then stops and joins the askers, which
// borrow the stream, the flag and the counter by reference.
struct Codec {
    int type;
    std::vector<uint8_t> key;
};

std::vector<Codec> Codecs() {
    using namespace h264test;
    const H264StreamInfo base = BaseRecord();
    const hevctest::Bytes hevc =
        hevctest::Concat({hevctest::ParameterSets(), hevctest::SliceNal({.type = 19, .sliceType = 2})});
    return {{kNoxCodecTypeH264,
             Concat({SpsNal(base), PpsNal(base), SliceNal(base, {}), {0, 0, 0, 1, 0x0C, 0xFF, 0x80, 0, 0, 0}})},
            {kNoxCodecTypeHEVC, hevc}};
}

TEST(SyncFrameHookConcurrencyTest, InstallWhileAsking) {
    for (const Codec& codec : Codecs()) {
        SCOPED_TRACE(codec.type);
        NoxSetSyncFrameTest(codec.type, nullptr);
        std::atomic<bool> stop{false};
        std::atomic<int> sawTrue{0};
        std::vector<std::thread> askers;
        for (int t = 0; t < 4; ++t)
            askers.emplace_back([&] {
                while (!stop.load()) {
                    if (IsSyncFrame(codec.type, codec.key.data(), codec.key.size()))
                        sawTrue.fetch_add(1);
                }
            });
        for (int i = 0; i < 2000; ++i) {
            InstallBitstreamSyncFrameTests();
            NoxSetSyncFrameTest(codec.type, nullptr);
        }
        // Must come after the loop, which ends on a clear: without this install the wait below
        // could spin forever.
        InstallBitstreamSyncFrameTests();
        // Every asker sees the installed test from now on.
        while (sawTrue.load() < 100)
            std::this_thread::yield();
        stop.store(true);
        for (std::thread& t : askers)
            t.join();
        EXPECT_TRUE(IsSyncFrame(codec.type, codec.key.data(), codec.key.size()));
    }
}

}  // namespace
