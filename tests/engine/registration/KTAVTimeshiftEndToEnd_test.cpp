// The timeshift over real units only: the engine manager's timeshift on the
// preview pipeline (A/V test generator, x264, AAC, recorder sink, MP4
// multiplexer) recording into its ring file, and its playback pipeline.

#include "tests/engine/registration/KTAVRealRecordingFixture.h"

#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/containers/KTAVTimeshiftBufferInterfacePureVirtual.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/manager/KTAVRecordingServicesInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/recording/KTAVRecordingControl.h"
#include "engine/recording/KTAVRecordingRestartHelper.h"
#include "engine/recording/KTAVSourceFilePlayer.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace real_recording;

namespace {

constexpr int64_t kTimeshiftIdle = 0;
constexpr int64_t kTimeshiftRunning = 2;
constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kFilePlayerSourceType = 12;
// How far the view goes back: ten seconds, three under a sanitizer.
constexpr int64_t kBehindLive = (kSanitized ? 3 : 10) * kSecond;
// A recording from the buffer: started this far behind live, stopped this
// much later.
constexpr int64_t kRecordingBehindLive = (kSanitized ? 2 : 5) * kSecond;
constexpr int64_t kRecordingLength = (kSanitized ? 3 : 10) * kSecond;

// The named recordings in the folder, the ring files left out.
std::vector<std::string> NamedRecordings(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".mp4" && name.find("_Tidebank") == std::string::npos)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class KTAVTimeshiftEndToEndTest : public KTAVRealRecordingTest {
protected:
    void TearDown() override
    {
        mManager->StopTimeshift("TearDown", false);
        KTAVRealRecordingTest::TearDown();
    }

    std::string TimeshiftPath() { return mHome.Path("Recordings") + "/_Tidebank.mp4"; }

    // Starts the timeshift and lets the restart helper's queue run dry: the
    // preview's sources report their signal again as the recording comes,
    // which may restart a timeshift of a helper that tests before left
    // observing.
    KTAVResult StartTimeshiftAndSettle()
    {
        const KTAVResult result = mManager->StartTimeshift();
        if (!result.Succeeded())
            return result;
        std::promise<void> drained;
        KTAVRecordingControl::Install().GetRecordingRestartHelper()->Post([&drained] { drained.set_value(); });
        drained.get_future().wait();
        if (!TestWaitUntil(
                [&] {
                    return mManager->GetTimeshiftState() == kTimeshiftRunning
                           && mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift);
                },
                std::chrono::seconds(300)))
            return KTAVResult::ErrInvalidState;
        return result;
    }

    KTAVUnitState PreviewSinkState()
    {
        KTAVUnitPtr sink;
        if (!mManager->FindSink(kPreviewSinkType, sink, mPreview, std::string()).Succeeded())
            return KTAVUnitStateUninitialized;
        return sink->GetUnitState();
    }

    // Waits until the ring's multiplexer holds that long.
    static bool WaitForRecorded(int64_t microseconds)
    {
        return TestWaitUntil(
            [&] {
                const auto reader = KTAVSourceFilePlayer::GetTimeshiftReader();
                return reader && reader->GetRecordedDuration().GetMicroseconds() >= microseconds;
            },
            std::chrono::seconds(300));
    }

    static int64_t Recorded()
    {
        const auto reader = KTAVSourceFilePlayer::GetTimeshiftReader();
        return reader ? reader->GetRecordedDuration().GetMicroseconds() : -1;
    }

    // The timeshift pipeline's file player.
    std::shared_ptr<KTAVSourceFilePlayer> TimeshiftPlayer()
    {
        const KTAVUnitPtr pipeline = KTAVManagerTesting::GetTimeshiftPipeline();
        KTAVUnitPtr unit;
        if (!pipeline || !mManager->FindSource(kFilePlayerSourceType, 1, unit, pipeline).Succeeded())
            return nullptr;
        return std::dynamic_pointer_cast<KTAVSourceFilePlayer>(unit);
    }
};

} // namespace

// The timeshift records the ring file in the recording folder and runs;
// stopped, it leaves no recording behind.
TEST_F(KTAVTimeshiftEndToEndTest, StartsIntoItsRingFileAndStops)
{
    KTAVRecordingControl::Install();
    ASSERT_EQ(StartTimeshiftAndSettle().GetCode(), KTAVResult::Ok);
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

// Going back in time pauses the preview sink and plays the ring in the
// timeshift pipeline while the capture goes on recording; back to live the
// preview runs again and the timeshift pipeline is paused.
TEST_F(KTAVTimeshiftEndToEndTest, GoingBackPlaysTheRingWhileTheCaptureGoesOn)
{
    KTAVRecordingControl::Install();
    ASSERT_EQ(StartTimeshiftAndSettle().GetCode(), KTAVResult::Ok);
    const std::shared_ptr<KTAVSourceFilePlayer> player = TimeshiftPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(WaitForRecorded(kBehindLive + kSecond));
    // The player learns what the ring holds as it grows.
    ASSERT_TRUE(TestWaitUntil(
        [&] { return mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).maximumPosition > kBehindLive; },
        std::chrono::seconds(300)));
    const KTAVPlaybackStatus atLive = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
    EXPECT_TRUE(atLive.live);
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);

    const int64_t target = atLive.maximumPosition - kBehindLive;
    ASSERT_EQ(mManager->SetTimeshiftPosition(KTAVTimestamp(target)).GetCode(), KTAVResult::Ok);
    const int64_t recordedThen = Recorded();
    const KTAVPlaybackStatus past = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
    EXPECT_FALSE(past.live);
    EXPECT_EQ(past.playState, 2);
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStatePaused);
    EXPECT_EQ(KTAVManagerTesting::GetTimeshiftPipeline()->GetUnitState(), KTAVUnitStateRunning);
    // The ring plays on from where the view went, and the capture records on.
    EXPECT_TRUE(TestWaitUntil(
        [&] {
            const KTAVPlaybackStatus status = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
            return status.currentPosition > target + kSecond / 2;
        },
        std::chrono::seconds(300)));
    // The player makes its decoder as it reads the ring.
    EXPECT_TRUE(TestWaitUntil(
        [&] {
            const KTAVUnitPtr decoder = player->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
            return decoder && decoder->GetIntProperty(kKTAVPropDecodedFrames) > 0;
        },
        std::chrono::seconds(300)));
    EXPECT_TRUE(TestWaitUntil([&] { return Recorded() > recordedThen + kSecond / 2; }, std::chrono::seconds(300)));
    const KTAVPlaybackStatus later = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
    EXPECT_FALSE(later.live);
    EXPECT_LT(later.currentPosition, later.maximumPosition);

    ASSERT_EQ(mManager->SetTimeshiftPosition(KTAVTimestamp::Invalid()).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).live);
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);
    EXPECT_EQ(mManager->GetTimeshiftState(), kTimeshiftRunning);
    EXPECT_EQ(mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).playState, 2);
}

// A change of the signal's frame rate while only the timeshift runs makes
// the restart helper stop it and start it again into a fresh ring file.
TEST_F(KTAVTimeshiftEndToEndTest, AFrameRateChangeRestartsTheTimeshiftIntoANewRingFile)
{
    KTAVRecordingControl& control = KTAVRecordingControl::Install();
    ASSERT_EQ(StartTimeshiftAndSettle().GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(WaitForRecorded(kSecond));
    // Held, so that the new ring's multiplexer cannot take its address.
    const auto firstRing = KTAVSourceFilePlayer::GetTimeshiftReader();
    ASSERT_TRUE(firstRing);
    KTAVSourceDescriptor main;
    ASSERT_TRUE(mManager->FindMainSourceDescriptor(mPreview->GetObjectID(), main).Succeeded());

    ReportSignalRateFromADevice(*control.GetRecordingRestartHelper(), main.mID, 50.0);

    EXPECT_EQ(mManager->GetTimeshiftState(), kTimeshiftRunning);
    EXPECT_EQ(mManager->GetCurrentRecordingFullPath(), TimeshiftPath());
    EXPECT_TRUE(mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift));
    EXPECT_TRUE(control.GetRecordingRestartHelper()->HasTimeshiftEntry());
    const auto secondRing = KTAVSourceFilePlayer::GetTimeshiftReader();
    ASSERT_TRUE(secondRing);
    EXPECT_NE(secondRing, firstRing);
    EXPECT_TRUE(WaitForRecorded(kSecond));
    EXPECT_GT(FileSize(TimeshiftPath()), kHeaderOnlySize);
    EXPECT_FALSE(std::filesystem::exists(mHome.Path("Recordings") + "/_Tidebank #2.mp4"));
    // The ring and its sub-track.
    EXPECT_EQ(mPreview->GetRecordings().size(), 2u);
}

// A recording started behind live takes the ring from that point on; once
// stopped it is a file of its own, and the timeshift runs again.
TEST_F(KTAVTimeshiftEndToEndTest, ARecordingStartedBehindLiveHoldsThePastAndWhatFollowed)
{
    KTAVRecordingControl::Install();
    ASSERT_EQ(StartTimeshiftAndSettle().GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(WaitForRecorded(kRecordingBehindLive + kSecond));
    ASSERT_TRUE(TestWaitUntil(
        [&] {
            return mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).maximumPosition
                   > kRecordingBehindLive + kSecond / 2;
        },
        std::chrono::seconds(300)));
    // Engine time stands still from the view's move to the recording's
    // start, and again at its stop, so that the recording is asked for
    // exactly what the test means.
    ASSERT_TRUE(mClock->Hold());
    const int64_t maximum = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).maximumPosition;
    ASSERT_EQ(mManager->SetTimeshiftPosition(KTAVTimestamp(maximum - kRecordingBehindLive)).GetCode(),
              KTAVResult::Ok);
    const int64_t position = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).currentPosition;

    KTAV_Recording::KTAVRecordingMetaData metadata;
    ASSERT_EQ(mManager->StartRecordingInternal({}, 1, "Recording", metadata, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->GetTimeshiftState(), 3);
    // The recording goes back to live.
    EXPECT_TRUE(mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).live);
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);
    // How far behind live it started, and when, on the engine clock the stop
    // is measured on too.
    const int64_t behindLive = mManager->GetTimeshiftInformation()->GetTimeshiftedPart();
    const int64_t startedAt = mManager->GetTimeshiftInformation()->GetStartTime();
    EXPECT_GE(behindLive, kRecordingBehindLive);
    const int64_t recordedAtStart = Recorded();
    ASSERT_TRUE(mClock->RunUntil(startedAt + kRecordingLength));
    const int64_t recordedAtStop = Recorded();
    const int64_t stoppedAt = KTAVTimestamp::Now().GetMicroseconds();
    // What the capture had made by the stop ends where the processor's next
    // picture and sound block are due: up to its delay before the stop.
    const auto processor = mPreview->GetProcessor();
    ASSERT_TRUE(processor);
    const int64_t picturesUntil = processor->GetVideoDueTime().GetMicroseconds();
    const int64_t soundUntil = processor->GetAudioDueTime().GetMicroseconds();
    mManager->StopRecordingInternal(std::string(), false, metadata, false);
    mClock->Run();

    // The timeshift starts again on a thread of its own.
    EXPECT_TRUE(TestWaitUntil(
        [&] {
            return mManager->GetTimeshiftState() == kTimeshiftRunning
                   && mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift);
        },
        std::chrono::seconds(300)));
    const std::vector<std::string> files = NamedRecordings(mHome.Path("Recordings"));
    ASSERT_EQ(files.size(), 1u);
    // The timeshift was registered for restarts, so the stop leaves the
    // conversion to the next start of the worker, as the engine's start does
    // it. The worker rewrites the recording and clears its mark.
    KTAVRecordingServicesInterface::Get().StartRecordingConversion(mHome.Path("Recordings"));
    EXPECT_TRUE(TestWaitUntil(
        [&] {
            KTAV_Recording::KTAVRecordingMetaData written;
            return KTAV_MP4::ReadMetaDataMP4(files[0], written, false, false).Succeeded()
                   && !written.mFile.mRequiresTrimming;
        },
        std::chrono::seconds(300)));
    Probed probed = Probe(files[0]);
    std::erase(probed.codecs, std::string("png"));
    EXPECT_EQ(probed.codecs, (std::vector<std::string>{"h264", "aac"}));
    EXPECT_EQ(CTestMediaTools::DecodeErrors(files[0]), "");
    const double asked = static_cast<double>(behindLive + stoppedAt - startedAt) / 1e6;
    const double pictures = static_cast<double>(behindLive + picturesUntil - startedAt) / 1e6;
    const double sound = static_cast<double>(behindLive + soundUntil - startedAt) / 1e6;
    std::printf("from %.3f s (%.3f s behind live), recorded %.3f..%.3f s, %.3f s asked, %.3f s of pictures and "
                "%.3f s of sound made: video %.3f s, audio %.3f s\n",
                position / 1e6, behindLive / 1e6, recordedAtStart / 1e6, recordedAtStop / 1e6, asked, pictures,
                sound, probed.videoSeconds, probed.audioSeconds);
    // The file starts where the view was behind live when the recording
    // started, cut on a key picture, and holds what was made until the stop.
    const double frame = 1.0 / kFrameRate;
    const double aacFrame = 1024.0 / 48000.0;
    const double gop = static_cast<double>(kGOPLength) / kFrameRate;
    // What was asked: 5 s behind live (the ring's end may have moved on by a
    // group of pictures since the view went there), then 10 s.
    EXPECT_NEAR(asked, static_cast<double>(kRecordingBehindLive + kRecordingLength) / 1e6, gop + frame);
    // Our own demultiplexer (the file player's) reads the same length.
    const std::shared_ptr<KTAVDemultiplexerMP4> demux = KTAVDemultiplexerMP4::Create();
    ASSERT_TRUE(demux->InitTimeshiftBufferInterface(files[0]).Succeeded());
    const double ownSeconds = static_cast<double>(demux->GetRecordedDuration().GetMicroseconds()) / 1e6;
    demux->DeinitTimeshiftBufferInterface();
    EXPECT_NEAR(ownSeconds, probed.videoSeconds, frame);
    // The pictures made by the stop, less the head before the cut's key
    // picture (less than a group of pictures); sound, and none past what
    // was made.
    EXPECT_LE(probed.videoSeconds, pictures + frame);
    EXPECT_GT(probed.videoSeconds, pictures - gop - frame);
    EXPECT_GT(probed.audioSeconds, 0.0);
    EXPECT_LE(probed.audioSeconds, sound + frame + 2 * aacFrame);
    EXPECT_NEAR(SoundUntilSilence(files[0]), probed.audioSeconds, 2 * frame);
}
