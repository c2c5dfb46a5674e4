// Recordings whose process died while writing: cut off in a forked child at a
// table of points, the file is finished from its sample log by RecoverMP4.

#include <gtest/gtest.h>

#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4SampleLog.h"
#include "engine/containers/testing/MP4SampleLogTesting.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestCutOffWriter.h"
#include "tests/support/containers/CTestMP4Writer.h"

using KTAV_MP4::MP4Helper;

namespace {

// The shell folds ffprobe's error output into the returned text, so an empty string means it had
// nothing to report. The exit status is dropped.
std::string Warnings(const std::string& path) {
    int status = 0;
    return CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true);
}

struct Cut {
    const char* name;
    bool audio;
    int32_t trackSelection;
    double fraction;  // of the bytes the whole recording writes
};

void PrintTo(const Cut& c, std::ostream* os) { *os << c.name << "@" << c.fraction; }

class RecordingCutOff : public ::testing::TestWithParam<Cut> {
protected:
    // The interval belongs to no object, so it would outlast the test if TearDown did not set it
    // back. It is set before the fork, so the child inherits it.
    void SetUp() override { MP4SampleLogSetFlushIntervalForTesting(0); }
    void TearDown() override { MP4SampleLogSetFlushIntervalForTesting(-1); }
    CTestTemporaryFolder mFolder{"mp4recover"};
};

TEST_P(RecordingCutOff, RecoveredFileHoldsTheLoggedSamples) {
    const Cut& c = GetParam();
    const std::string path = mFolder.Path("cut.mp4");
    CTestMP4Writer::Recording r;
    // Selection 3 goes without a picture track; in the table below, 1 has picture and sound and 2
    // has no sound.
    r.video = c.trackSelection == 3 ? "" : CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    r.audio = c.audio ? CTestMediaTools::FixturePath("aac_48k_stereo.aac") : "";
    r.trackSelection = c.trackSelection;
    r.repeat = 4;
    r.makeFile = [] { return CTestCutOffWriter::MakeFile(); };
    // A first run with budget -1 goes through uncut and only measures: if it writes 10000 bytes, a
    // fraction of 0.3 cuts the second run after 3000.
    int64_t total = -1;
    ASSERT_EQ(CTestCutOffWriter::Run([&] {
                  CTestMP4Writer::WriteRecording(path, r);
                  return KTAVResult(KTAVResult::Ok);
              }, -1, &total), 0);
    EXPECT_FALSE(NoxFile_Exists(KTAV_MP4::MP4SampleLog::GetLogPath(path))) << "a finished recording keeps no log";
    const int status = CTestCutOffWriter::Run([&] {
        CTestMP4Writer::WriteRecording(path, r);
        return KTAVResult(KTAVResult::Ok);
    }, static_cast<int64_t>(c.fraction * static_cast<double>(total)));
    // The child leaves with 3 when it was cut off and with 0 when it got to its end.
    ASSERT_EQ(status, 3);
    // The log has to be read before recovery, because a successful recovery removes it.
    KTAV_MP4::MP4SampleLog::Contents log;
    ASSERT_TRUE(KTAV_MP4::MP4SampleLog::Read(path, log).Succeeded());
    const KTAVResult recovered = MP4Helper::RecoverMP4(path);
    // A cut this early leaves no sample to rebuild from: recovery has to report failure, and there
    // is no file to probe.
    if (log.samples.empty()) {
        EXPECT_FALSE(recovered.Succeeded());
        return;
    }
    ASSERT_TRUE(recovered.Succeeded()) << recovered.GetCode();
    EXPECT_FALSE(NoxFile_Exists(KTAV_MP4::MP4SampleLog::GetLogPath(path)));
    EXPECT_EQ(Warnings(path), "");
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    // The log lists the samples of both tracks together, so the frames of all streams are added up
    // before comparing. Recovery may drop logged samples but must not invent any.
    int64_t frames = 0;
    const auto probe = CTestMediaTools::Probe("-show_streams", path);
    for (const auto& s : probe["streams"]) {
        frames += std::stoll(s["nb_frames"].get<std::string>());
    }
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, static_cast<int64_t>(log.samples.size()));
    // A second recovery finds nothing more to do.
    EXPECT_EQ(MP4Helper::RecoverMP4(path).GetCode(), KTAVResult::OkNoDataChanged);
}

INSTANTIATE_TEST_SUITE_P(Points, RecordingCutOff,
                         ::testing::Values(Cut{"av", true, 1, 0.02}, Cut{"av", true, 1, 0.3}, Cut{"av", true, 1, 0.7},
                                           Cut{"av", true, 1, 0.97}, Cut{"video", false, 2, 0.5},
                                           Cut{"audio", true, 3, 0.5}));

}  // namespace
