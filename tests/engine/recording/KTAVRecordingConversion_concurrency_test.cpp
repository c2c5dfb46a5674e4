// The conversion worker: its thread trims the marked recordings, clears
// their marks and ends by itself after two passes without work; Stop ends it
// early.

#include <gtest/gtest.h>

#include "engine/containers/testing/MP4RemuxTesting.h"
#include "engine/recording/KTAVRecordingConversion.h"
#include "tests/engine/recording/RecordingHelperFixture.h"
#include "tests/support/TestWaitUntil.h"

using KTAV_Recording::KTAVRecordingConversion;
using KTAV_Recording::KTAVRecordingMetaData;

namespace {

// Helper() hands out one shared conversion worker, so the pause and the engine-state switch set
// here outlive a test. TearDown has to put them back, or they would carry over into the next one.
class KTAVRecordingConversionTest : public RecordingHelperTest {
protected:
    void SetUp() override {
        RecordingHelperTest::SetUp();
        MP4RemuxIgnoreEngineStateForTesting(true);
        Worker().SetPassPauseForTesting(20000);
    }
    void TearDown() override {
        // Stopping comes first: a worker still running would meet the restored settings and a
        // fixture that is already being torn down.
        Worker().Stop();
        Worker().SetPassPauseForTesting(2000000);
        MP4RemuxIgnoreEngineStateForTesting(false);
        RecordingHelperTest::TearDown();
    }
    static KTAVRecordingConversion& Worker() { return *Helper().GetConversion(); }

    // Reads the mark back from the file on disk, so it shows what the worker wrote and not what a
    // listing remembers. EXPECT is used because ASSERT needs a function that returns void.
    static bool RequiresTrimming(const std::string& path) {
        KTAVRecordingMetaData m;
        EXPECT_TRUE(KTAV_MP4::ReadMetaDataMP4(path, m, false, false).Succeeded()) << path;
        return m.mFile.mRequiresTrimming;
    }
};

TEST_F(KTAVRecordingConversionTest, TrimsMarkedRecordingsAndEndsByItself) {
    std::vector<std::string> paths;
    for (const char* name : {"/G/a/A.mp4", "/G/b/B.mp4", "/G/c/C.mp4"}) {
        KTAVRecordingMetaData m = Record("G", name, name);
        m.mFile.mRequiresTrimming = std::string(name) != "/G/c/C.mp4";
        paths.push_back(Recordings() + name);
        MakeRecording(paths.back(), m);
    }
    // Proves the mark reached the file; otherwise the checks after the wait would pass with no
    // trimming done.
    ASSERT_TRUE(RequiresTrimming(paths[0]));
    Worker().RequestRescan();
    ASSERT_EQ(Worker().Start(Recordings()).GetCode(), KTAVResult::Ok);
    // Nothing here calls Stop, so the wait succeeds only if the thread ends on its own. The files
    // are read after that, when it no longer rewrites them.
    EXPECT_TRUE(TestWaitUntil([] { return !Worker().IsRunning(); }));
    EXPECT_FALSE(RequiresTrimming(paths[0]));
    EXPECT_FALSE(RequiresTrimming(paths[1]));
    EXPECT_FALSE(RequiresTrimming(paths[2]));
    // The rewritten recording still reads as one.
    int status = -1;
    CTestMediaTools::Run("ffprobe -v error '" + paths[0] + "'", status);
    EXPECT_EQ(status, 0);
}

TEST_F(KTAVRecordingConversionTest, StartAndStopResults) {
    EXPECT_EQ(Worker().Stop().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(Worker().Start(mFolder.Path("missing")).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_FALSE(Worker().IsRunning());
    // A long pause: the worker waits there until it is stopped.
    Worker().SetPassPauseForTesting(600000000);
    ASSERT_EQ(Worker().Start(Recordings()).GetCode(), KTAVResult::Ok);
    // This needs the first worker still alive, which the long pause ensures; with a short one it
    // could have ended after its idle passes.
    EXPECT_EQ(Worker().Start(Recordings()).GetCode(), KTAVResult::OkNoDataChanged);
    Worker().RequestRescan();
    EXPECT_EQ(Worker().Stop().GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(Worker().IsRunning());
}

TEST_F(KTAVRecordingConversionTest, ListingsFromManyThreadsWhileTheWorkerRuns) {
    // All four share game, title and Recording ID and differ only in path, so the expected 4
    // counts files.
    for (int i = 0; i < 4; ++i) MakeRecording(Recordings() + "/G/" + std::to_string(i) + "/R.mp4", Record("G", "R", "x"));
    Worker().SetPassPauseForTesting(1000);
    ASSERT_TRUE(Worker().Start(Recordings()).Succeeded());
    std::vector<std::thread> listers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        listers.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k) {
                if (k % 5 == 0) Helper().SetLibraryDirty(true);
                // The threads only count wrong sizes; the check follows the joins. The two flags
                // meet in all four combinations, as their pattern repeats every 6 of the 20
                // rounds.
                if (Helper().GetRecordings(Recordings(), (t + k) % 2 == 0, k % 3 == 0).size() != 4) ++wrong;
                Worker().RequestRescan();
            }
        });
    }
    for (auto& lister : listers) lister.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(Worker().Stop().Succeeded());
}

}  // namespace
