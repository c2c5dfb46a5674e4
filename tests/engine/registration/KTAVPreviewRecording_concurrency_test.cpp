// Recording over real units only: the engine manager's preview pipeline on
// the A/V test generator, with the real x264 and AAC encoders and the real
// recorder sink and MP4 multiplexer; the files are read back with ffprobe
// and decoded with ffmpeg.

#include "tests/engine/registration/KTAVRealRecordingFixture.h"

#include "engine/pipelines/KTAVPipelineEncoderSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

using namespace real_recording;

namespace {

using KTAVPreviewRecordingTest = KTAVRealRecordingTest;

} // namespace

// A 5 s main recording with an audio-only sub-track: the main file holds
// H.264 and AAC lasting the recording less its first GOP, the sub-track AAC
// alone.
TEST_F(KTAVPreviewRecordingTest, MainRecordingAndAudioSubtrackReadBack)
{
    std::string mainID;
    std::string subID;
    // The recording runs from its start (its units set running) to its
    // removal (its encoders leave the processor); the test generator runs in
    // real time.
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, mainID, -1).GetCode(), KTAVResult::Ok);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(mPreview->AddRecorder({}, 2, 1, subID, -1).GetCode(), KTAVResult::Ok);
    const std::string mainPath = FullPath(mainID);
    const std::string subPath = FullPath(subID);
    std::this_thread::sleep_until(start + std::chrono::seconds(5));
    // A sanitizer build may not have the sub-track's first samples on disk
    // after 5 s; a sub-track stopped before any would rightly have no 'moov'.
    const Clock::time_point patience = Clock::now() + std::chrono::seconds(60);
    while (FileSize(subPath) <= kHeaderOnlySize && Clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mPreview->RemoveRecorder(subID);
    const double recorded = Seconds(Clock::now() - start);
    mPreview->RemoveRecorder(mainID);

    const std::string mainName = mainPath.substr(mainPath.rfind('/') + 1);
    EXPECT_EQ(mainName.rfind("Recording_", 0), 0u) << mainName;
    EXPECT_EQ(mainName.substr(mainName.size() - 6), "-0.mp4") << mainName;
    EXPECT_EQ(subPath, mHome.Path("Recordings") + "/Subtrack_" + subID + ".m4a");

    const Probed main = Probe(mainPath);
    EXPECT_EQ(main.codecs, (std::vector<std::string>{"h264", "aac"}));
    const double expected = recorded - static_cast<double>(kGOPLength) / kFrameRate;
    std::printf("recorded %.3f s, video %.3f s, audio %.3f s\n", recorded, main.videoSeconds, main.audioSeconds);
    if (kEncodesInRealTime) {
        EXPECT_NEAR(main.videoSeconds, expected, 2.0 / kFrameRate) << "recorded " << recorded;
        EXPECT_NEAR(main.audioSeconds, expected, 2.0 / kFrameRate) << "recorded " << recorded;
    }
    EXPECT_GT(main.videoSeconds, 0.0);
    EXPECT_NEAR(main.audioSeconds, main.videoSeconds, 2.0 / kFrameRate);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(mainPath), "");

    const Probed sub = Probe(subPath);
    EXPECT_EQ(sub.codecs, (std::vector<std::string>{"aac"}));
    EXPECT_GT(sub.audioSeconds, 0.0);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(subPath), "");
}

// Moving the encoder to another GPU during a recording replaces its video
// encoder; the file still plays to its end.
TEST_F(KTAVPreviewRecordingTest, AnEncoderReplacedDuringARecordingKeepsTheFilePlayable)
{
    std::string first;
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, first, -1).GetCode(), KTAVResult::Ok);
    mPreview->RemoveRecorder(first);

    std::string id;
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, id, -1).GetCode(), KTAVResult::Ok);
    const std::string path = FullPath(id);
    EXPECT_EQ(path.substr(path.size() - 6), "-1.mp4") << path;
    KTAVUnitPtr before;
    ASSERT_TRUE(FindRecordingEncoders(mPreview, id, &before, nullptr) && before);

    std::this_thread::sleep_until(start + std::chrono::seconds(2));
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.videoEncoder.mGPUID = 1;
    mManager->SetEngineSettings(settings, false, false);
    KTAVUnitPtr after;
    ASSERT_TRUE(FindRecordingEncoders(mPreview, id, &after, nullptr) && after);
    EXPECT_NE(after, before);
    const double replacedAt = Seconds(Clock::now() - start);
    before.reset();

    std::this_thread::sleep_until(start + std::chrono::seconds(4));
    mPreview->RemoveRecorder(id);

    const Probed probed = Probe(path);
    EXPECT_EQ(probed.codecs, (std::vector<std::string>{"h264", "aac"}));
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    // Pictures of the new encoder follow those of the old one.
    if (kEncodesInRealTime) {
        EXPECT_GT(probed.videoSeconds, replacedAt - static_cast<double>(kGOPLength) / kFrameRate + 1.0);
    }
    EXPECT_GT(probed.videoSeconds, 0.0);
}
