/*
 * Runs the player's setters and getters from three threads at once while its own reader thread
 * plays a fake recording. The test looks for races and deadlocks rather than exact values, so it
 * checks only what must hold whatever the interleaving was.
 */
#include "tests/engine/recording/FilePlayerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class KTAVSourceFilePlayerConcurrencyTest : public FilePlayerFixture {};

// The position, scrubbing and path setters run while the reader thread plays.
TEST_F(KTAVSourceFilePlayerConcurrencyTest, SettersWhileTheReaderThreadRuns)
{
    MakePlayer(std::make_shared<CFakeRecordingReader>(2000, 50.0, 10, 4000));
    mPlayer->SetUnitState(KTAVUnitStateRunning);
    std::atomic<bool> stop{false};
    std::thread positions([&] {
        // The recording lasts 2000 / 50 = 40 s, but the positions wrap at 45 s: from i = 109
        // (40.33 s) some lie past the end.
        for (int64_t i = 0; !stop.load(); ++i)
            mPlayer->SetIntProperty(kKTAVPropCurrentPositionUsec, (i * 370000) % 45000000);
    });
    std::thread readers([&] {
        while (!stop.load()) {
            mPlayer->GetIntProperty(kKTAVPropCurrentPositionUsec);
            mPlayer->GetIntProperty(kKTAVPropMaximumPositionUsec);
            mPlayer->GetSizeProperty(kKTAVPropVideoSize);
            mPlayer->GetStringProperty(kKTAVPropFileName);
            mPlayer->GetPauseState();
        }
    });
    for (int i = 0; i < 50; ++i) {
        mPlayer->SetIntProperty(kKTAVPropScrubbingMode, 1);
        mPlayer->SetIntProperty(kKTAVPropScrubbingMode, 0);
        mPlayer->SetStringProperty(kKTAVPropFilePath, mHome.Path("clip.mp4"));
        mPlayer->SetPauseState(i % 2 == 0);
    }
    // Both loops end only on this flag, so it must be set before the joins.
    stop.store(true);
    positions.join();
    readers.join();

    const int64_t position = mPlayer->GetCurrentPosition();
    EXPECT_GE(position, 0);
    EXPECT_LE(position, mPlayer->GetMaximumPosition());
    EXPECT_EQ(mPlayer->GetScrubbingMode(), 0);
}

} // namespace
