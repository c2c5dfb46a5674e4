// The timeshift over real units only: the engine manager's timeshift on the
// preview pipeline (A/V test generator, x264, AAC, recorder sink, MP4
// multiplexer) recording into its ring file, and its playback pipeline.

#include "tests/engine/registration/KTAVRealRecordingFixture.h"

#include "engine/recording/KTAVRecordingControl.h"
#include "engine/recording/KTAVSourceFilePlayer.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace real_recording;

namespace {

constexpr int64_t kTimeshiftIdle = 0;
constexpr int64_t kTimeshiftRunning = 2;

class KTAVTimeshiftEndToEndTest : public KTAVRealRecordingTest {
protected:
    void TearDown() override
    {
        mManager->StopTimeshift("TearDown", false);
        KTAVRealRecordingTest::TearDown();
    }

    std::string TimeshiftPath() { return mHome.Path("Recordings") + "/_Tidebank.mp4"; }
};

} // namespace

// The timeshift records the ring file in the recording folder and runs;
// stopped, it leaves no recording behind.
TEST_F(KTAVTimeshiftEndToEndTest, StartsIntoItsRingFileAndStops)
{
    KTAVRecordingControl::Install();
    ASSERT_EQ(mManager->StartTimeshift().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->GetTimeshiftState(), kTimeshiftRunning);
    EXPECT_EQ(mManager->GetCurrentRecordingFullPath(), TimeshiftPath());
    EXPECT_TRUE(mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift));
    EXPECT_TRUE(TestWaitUntil([&] { return FileSize(TimeshiftPath()) > kHeaderOnlySize; },
                              std::chrono::seconds(300)));

    EXPECT_EQ(mManager->StopTimeshift("test", false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->GetTimeshiftState(), kTimeshiftIdle);
    EXPECT_FALSE(mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift));
    EXPECT_TRUE(mPreview->GetRecordings().empty());
    EXPECT_TRUE(mManager->GetCurrentRecordingFullPath().empty());
}
