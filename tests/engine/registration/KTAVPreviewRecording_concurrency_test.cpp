// Recording over real units only: the engine manager's preview pipeline on
// the A/V test generator, with the real x264 and AAC encoders and the real
// recorder sink and MP4 multiplexer, on engine time that keeps pace with
// them; the files are read back with ffprobe and decoded with ffmpeg.

#include "tests/engine/registration/KTAVRealRecordingFixture.h"

#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace real_recording;

namespace {

using KTAVPreviewRecordingTest = KTAVRealRecordingTest;

} // namespace

// A 5 s main recording with an audio-only sub-track: the main file holds
// H.264 and AAC lasting the recording less its first GOP, with its sound to
// its end; the sub-track AAC alone.
TEST_F(KTAVPreviewRecordingTest, MainRecordingAndAudioSubtrackReadBack)
{
    std::string mainID;
    std::string subID;
    // The recording runs from its start (its units set running) to its
    // removal (its encoders leave the processor), both at a standstill of
    // engine time.
    ASSERT_TRUE(mClock->Hold());
    const int64_t start = KTAVPacedEngineClock::Now();
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, mainID, -1).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mPreview->AddRecorder({}, 2, 1, subID, -1).GetCode(), KTAVResult::Ok);
    const std::string mainPath = FullPath(mainID);
    const std::string subPath = FullPath(subID);
    ASSERT_TRUE(mClock->RunUntil(start + 5 * kSecond));
    // The sub-track's own thread writes its samples as they come; stopped
    // before any, it would rightly have no 'moov'.
    ASSERT_TRUE(TestWaitUntil([&] { return FileSize(subPath) > kHeaderOnlySize; }, std::chrono::seconds(300)));
    mPreview->RemoveRecorder(subID);
    const double recorded = static_cast<double>(KTAVPacedEngineClock::Now() - start) / kSecond;
    mPreview->RemoveRecorder(mainID);
    mClock->Run();

    const std::string mainName = mainPath.substr(mainPath.rfind('/') + 1);
    EXPECT_EQ(mainName.rfind("Recording_", 0), 0u) << mainName;
    EXPECT_EQ(mainName.substr(mainName.size() - 6), "-0.mp4") << mainName;
    EXPECT_EQ(subPath, mHome.Path("Recordings") + "/Subtrack_" + subID + ".m4a");

    const Probed main = Probe(mainPath);
    EXPECT_EQ(main.codecs, (std::vector<std::string>{"h264", "aac"}));
    const double expected = recorded - static_cast<double>(kGOPLength) / kFrameRate;
    const double sound = SoundUntilSilence(mainPath);
    std::printf("recorded %.3f s, video %.3f s, audio %.3f s, sound %.3f s\n", recorded, main.videoSeconds,
                main.audioSeconds, sound);
    EXPECT_NEAR(main.videoSeconds, expected, 2.0 / kFrameRate) << "recorded " << recorded;
    EXPECT_NEAR(main.audioSeconds, expected, 2.0 / kFrameRate) << "recorded " << recorded;
    EXPECT_NEAR(main.audioSeconds, main.videoSeconds, 2.0 / kFrameRate);
    // The tone is heard to the end, not filled up with silence.
    EXPECT_NEAR(sound, main.audioSeconds, 2.0 / kFrameRate);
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
    ASSERT_TRUE(mClock->Hold());
    const int64_t start = KTAVPacedEngineClock::Now();
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, id, -1).GetCode(), KTAVResult::Ok);
    const std::string path = FullPath(id);
    EXPECT_EQ(path.substr(path.size() - 6), "-1.mp4") << path;
    KTAVUnitPtr before;
    ASSERT_TRUE(FindRecordingEncoders(mPreview, id, &before, nullptr) && before);

    ASSERT_TRUE(mClock->RunUntil(start + 2 * kSecond));
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.videoEncoder.mGPUID = 1;
    mManager->SetEngineSettings(settings, false, false);
    KTAVUnitPtr after;
    ASSERT_TRUE(FindRecordingEncoders(mPreview, id, &after, nullptr) && after);
    EXPECT_NE(after, before);
    const double replacedAt = static_cast<double>(KTAVPacedEngineClock::Now() - start) / kSecond;
    before.reset();

    ASSERT_TRUE(mClock->RunUntil(start + 4 * kSecond));
    mPreview->RemoveRecorder(id);
    mClock->Run();

    const Probed probed = Probe(path);
    EXPECT_EQ(probed.codecs, (std::vector<std::string>{"h264", "aac"}));
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    // Pictures of the new encoder follow those of the old one.
    EXPECT_GT(probed.videoSeconds, replacedAt - static_cast<double>(kGOPLength) / kFrameRate + 1.0);
}
