#include "tests/engine/recording/FilePlayerFixture.h"

#include "engine/containers/MP4Helper.h"
#include "engine/containers/testing/MP4SampleLogTesting.h"
#include "engine/core/testing/KTAVLogThrottleTesting.h"
#include "portable-core/files/NoxFile.h"

#include "tests/support/CTestMediaTools.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <unistd.h>

namespace {

class KTAVSourceFilePlayerTest : public FilePlayerFixture {
protected:
    bool OwnerPaused()
    {
        const auto log = mPipeline->GetCallLog();
        return std::count(log.begin(), log.end(), "SetUnitState:Paused") > 0;
    }
};

TEST(KTAVSourceFilePlayerPacing, TheFrameIntervalIsTwoThirdsOfAFrameInIntegerSteps)
{
    struct Case {
        double rate;
        int64_t interval;
    };
    for (const Case c : {Case{30.0, 22222}, Case{60.0, 11110}, Case{25.0, 26666}, Case{59.94, 11122},
                         Case{0.01, 66666666}, Case{0.009, 0}, Case{0.0, 0}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(KTAVSourceFilePlayer::GetPacingFrameInterval(c.rate), c.interval);
    }
}

TEST_F(KTAVSourceFilePlayerTest, ItIsListedAndPublishesTheFile)
{
    const auto sources = KTAVSourceFilePlayer::GetAvailableSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].mName, "File Player");
    EXPECT_EQ(sources[0].mSourceType, 12);

    MakePlayer(std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100));
    EXPECT_EQ(mPlayer->GetStringProperty(kKTAVPropFileName), "clip.mp4");
    EXPECT_EQ(mPlayer->GetIntProperty(kKTAVPropMaximumPositionUsec), 2000000);
    EXPECT_EQ(mPlayer->GetIntProperty(kKTAVPropFileDurationUsec), 2000000);
    EXPECT_EQ(mPlayer->GetSizeProperty(kKTAVPropVideoSize).width, 1280);
    EXPECT_DOUBLE_EQ(mPlayer->GetDoubleProperty(kKTAVPropVideoFramerateFps), 25.0);
    EXPECT_EQ(mPlayer->GetUnitState(), KTAVUnitStatePaused);
}

TEST_F(KTAVSourceFilePlayerTest, APositionIsKeptWithinTheReadablePart)
{
    MakePlayer(std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100));
    // The reader thread waits, so nothing but the setter moves the position.
    mClock->HoldOthers();
    struct Case {
        int64_t set;
        int64_t kept;
    };
    for (const Case c : {Case{-5, 0}, Case{400000, 400000}, Case{2000000, 2000000 - 40000},
                         Case{9000000, 2000000 - 40000}}) {
        SCOPED_TRACE(c.set);
        mPlayer->SetIntProperty(kKTAVPropCurrentPositionUsec, c.set);
        EXPECT_EQ(mPlayer->GetCurrentPosition(), c.kept);
        EXPECT_EQ(mPlayer->GetSeekRequest(), c.kept);
    }
    mClock->Release();
}

TEST_F(KTAVSourceFilePlayerTest, PlayingToTheEndDecodesEveryPictureAndPausesTheOwnerOnce)
{
    MakeRunningPlayer(std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100));
    ASSERT_TRUE(TestWaitUntil([&] { return OwnerPaused(); }));
    EXPECT_EQ(mPlayer->GetCurrentPosition(), 2000000);

    auto decoder = VideoDecoder();
    ASSERT_TRUE(decoder);
    // Every picture once, stamped on the engine clock one frame after the other.
    EXPECT_EQ(decoder->mTotal.load(), 50);
    const auto stamps = decoder->Stamps();
    ASSERT_EQ(stamps.size(), 50u);
    for (size_t i = 1; i < stamps.size(); ++i)
        EXPECT_EQ(stamps[i] - stamps[i - 1], 40000);
    const auto log = mPipeline->GetCallLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "SetUnitState:Paused"), 1);
    EXPECT_TRUE(TestWaitUntil([&] { return AudioDecoder()->mTotal.load() > 0; }));
}

TEST_F(KTAVSourceFilePlayerTest, ThePicturesSentAreLoggedAtMostOnceAMinute)
{
    std::mutex mutex;
    std::vector<std::string> lines;
    KTAVLogThrottleTesting::SetCaptureSink([&](const std::string&, const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex);
        if (message.rfind("PLAYER: Send video", 0) == 0)
            lines.push_back(message);
    });
    MakeRunningPlayer(std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100));
    ASSERT_TRUE(TestWaitUntil([&] { return OwnerPaused(); }));
    KTAVLogThrottleTesting::SetCaptureSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(PLAYER: Send video for host time \S.* \(file pos \S.*, \d+ decoded frames\), audio)")))
        << lines[0];
}

TEST_F(KTAVSourceFilePlayerTest, NothingIsSentBeforeTheFirstKeyFrame)
{
    MakeRunningPlayer(std::make_shared<CFakeRecordingReader>(20, 25.0, 100, 40, 7));
    ASSERT_TRUE(TestWaitUntil([&] { return OwnerPaused(); }));
    auto decoder = VideoDecoder();
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->mTotal.load(), 13);
    EXPECT_EQ(decoder->GetDecodedI(), 1);
}

TEST_F(KTAVSourceFilePlayerTest, APausedSeekPrimesTheDecoderWithCopiesOfTheKeyFrame)
{
    MakePlayer(std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100));
    ASSERT_TRUE(TestWaitUntil([&] { return VideoDecoder() != nullptr; }));
    mPlayer->SetIntProperty(kKTAVPropCurrentPositionUsec, 1000000);
    auto decoder = VideoDecoder();
    const int32_t copies = mPlayer->GetDecoderUnitType() == 13 || mPlayer->GetDecoderUnitType() == 16 ? 12 : 6;
    EXPECT_EQ(mPlayer->GetPrerollCount(), copies);
    // The flush set the counters back; running, the player seeks there and primes.
    mPlayer->SetUnitState(KTAVUnitStateRunning);
    ASSERT_TRUE(TestWaitUntil([&] { return decoder->GetDecoded() >= copies; }));
    EXPECT_EQ(decoder->GetIgnore(), copies);
    // The copies are stamped a millisecond apart.
    const auto stamps = decoder->Stamps();
    bool primed = false;
    for (size_t i = 0; i + copies <= stamps.size() && !primed; ++i) {
        primed = true;
        for (int32_t k = 1; k < copies; ++k)
            primed = primed && stamps[i + k] - stamps[i] == k * 1000;
    }
    EXPECT_TRUE(primed);
}

// Only video files are played: sound waits for a key frame, which a file
// without video never gives. Its reading is paced by the audio and its sound
// ends it, so that its reader does not spin.
TEST_F(KTAVSourceFilePlayerTest, AFileWithoutVideoSendsNoSoundButIsPacedAndEndedByIt)
{
    const int64_t started = mClock->mNow.load();
    MakeRunningPlayer(std::make_shared<CFakeRecordingReader>(0, 0.0, 1, 100));
    ASSERT_TRUE(TestWaitUntil([&] { return OwnerPaused(); }));
    EXPECT_EQ(mPlayer->GetCurrentPosition(), mPlayer->GetMaximumPosition());
    // 2 s of sound take about 2 s of the player's clock, not none.
    EXPECT_GE(mClock->mNow.load() - started, 1500000);
    EXPECT_EQ(AudioDecoder()->mTotal.load(), 0);
}

TEST_F(KTAVSourceFilePlayerTest, AFrameRateBelowAHundredthIsRefused)
{
    mReader = std::make_shared<CFakeRecordingReader>(50, 0.005, 5, 100);
    mPlayer = std::make_shared<KTAVSourceFilePlayer>(KTAVSourceCreationDescriptor{});
    mPlayer->SetOwner(mPipeline);
    mManager->RegisterUnit(mPlayer);
    mPlayer->SetClock(mClock);
    auto reader = mReader;
    std::atomic<int> made{0};
    mPlayer->SetReaderFactory([&made, reader](KTAVSourceFilePlayer&, bool) {
        ++made;
        return reader;
    });
    mPlayer->SetFilePath(mHome.Path("clip.mp4"));
    ASSERT_TRUE(mPlayer->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(TestWaitUntil([&] { return made.load() == 1; }));
    mPlayer->SetUnitState(KTAVUnitStateRunning);
    // Some passes go by without the file being opened for playing.
    const int64_t clock = mClock->mNow.load();
    ASSERT_TRUE(TestWaitUntil([&] { return mClock->mNow.load() > clock + 500000; }));
    EXPECT_FALSE(mReader->IsTimeshiftBufferOpen());
    EXPECT_EQ(mPlayer->GetMaximumPosition(), 0);
    EXPECT_EQ(VideoDecoder(), nullptr);
}

// The reader thread's first decoder creation pauses the player and puts back
// the state it found: the player is Paused before that thread does anything.
TEST_F(KTAVSourceFilePlayerTest, TheReaderThreadFindsThePlayerPaused)
{
    auto reader = std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100);
    mPlayer = std::make_shared<KTAVSourceFilePlayer>(KTAVSourceCreationDescriptor{});
    mPlayer->SetOwner(mPipeline);
    mManager->RegisterUnit(mPlayer);
    mPlayer->SetClock(mClock);
    std::atomic<int> seen{-1};
    mPlayer->SetReaderFactory([&seen, reader](KTAVSourceFilePlayer& player, bool) {
        seen = player.GetUnitState();
        return reader;
    });
    mPlayer->SetFilePath(mHome.Path("clip.mp4"));
    ASSERT_TRUE(mPlayer->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(TestWaitUntil([&] { return VideoDecoder() != nullptr; }));
    EXPECT_EQ(seen.load(), KTAVUnitStatePaused);
    EXPECT_EQ(mPlayer->GetUnitState(), KTAVUnitStatePaused);
}

TEST_F(KTAVSourceFilePlayerTest, ScrubbingRunsTheOwnerAndPutsItsStateBack)
{
    MakePlayer(std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100));
    ASSERT_EQ(mPipeline->GetUnitState(), KTAVUnitStatePaused);
    mPipeline->ClearCallLog();

    mPlayer->SetIntProperty(kKTAVPropScrubbingMode, 1);
    EXPECT_EQ(mPlayer->GetScrubbingMode(), 1);
    // The picture the pipeline shows while scrubbing comes from a running
    // pipeline, but the player answers for the state it keeps.
    EXPECT_EQ(mPipeline->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_TRUE(mPlayer->GetPauseState());
    mPlayer->SetIntProperty(kKTAVPropScrubbingMode, 1);
    mPlayer->SetIntProperty(kKTAVPropScrubbingMode, 0);
    EXPECT_EQ(mPlayer->GetScrubbingMode(), 0);
    EXPECT_EQ(mPipeline->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mPipeline->GetCallLog(), (std::vector<std::string>{"SetUnitState:Running", "SetUnitState:Paused"}));
}

// A playback pipeline that serves timeshift.
class CTimeshiftPlaybackPipeline final : public KTAVTestPipeline {
public:
    CTimeshiftPlaybackPipeline() : KTAVTestPipeline(2) {}
    bool GetBoolProperty(const std::string& name) override
    {
        return name == kKTAVPropIsForTimeshift || KTAVTestPipeline::GetBoolProperty(name);
    }
};

TEST_F(KTAVSourceFilePlayerTest, TheTimeshiftRecordingIsOpenedOnceItsFileExists)
{
    auto pipeline = std::make_shared<CTimeshiftPlaybackPipeline>();
    mManager->AddPipeline(pipeline);
    ASSERT_TRUE(pipeline->InitPipeline(true).Succeeded());
    auto reader = std::make_shared<CFakeRecordingReader>(50, 25.0, 5, 100);
    std::atomic<bool> askedForTimeshift{false};
    mPlayer = std::make_shared<KTAVSourceFilePlayer>(KTAVSourceCreationDescriptor{});
    mPlayer->SetOwner(pipeline);
    mManager->RegisterUnit(mPlayer);
    mPlayer->SetClock(mClock);
    mPlayer->SetReaderFactory([&](KTAVSourceFilePlayer&, bool forTimeshift) {
        askedForTimeshift = forTimeshift;
        return reader;
    });
    const std::string path = mHome.Path("_Tidebank.mp4");
    mPlayer->SetFilePath(path);
    const int64_t started = mClock->mNow.load();
    ASSERT_TRUE(mPlayer->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    // Passes go by (each sleeps) while the file is missing.
    ASSERT_TRUE(TestWaitUntil([&] { return mClock->mNow.load() - started >= 500000; }));
    EXPECT_TRUE(askedForTimeshift.load());
    EXPECT_FALSE(reader->IsTimeshiftBufferOpen());
    std::ofstream(path) << "being written";
    EXPECT_TRUE(TestWaitUntil([&] { return reader->IsTimeshiftBufferOpen(); }));

    mPlayer->Deinit();
    mManager->ReleaseUnit(mPlayer);
    mPlayer.reset();
    pipeline->Deinit();
    mManager->RemovePipeline(pipeline);
}

TEST_F(KTAVSourceFilePlayerTest, WithoutAMainRecordingThereIsNoTimeshiftToRead)
{
    EXPECT_EQ(KTAVSourceFilePlayer::GetTimeshiftReader(), nullptr);
}

TEST_F(KTAVSourceFilePlayerTest, ARecordedFilePlaysToItsEndThroughTheDemultiplexer)
{
    CTestMP4Writer::Recording av;
    av.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    av.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    CTestMP4Writer::WriteRecording(mHome.Path("recorded.mp4"), av);
    const auto probe = CTestMediaTools::Probe("-show_streams", mHome.Path("recorded.mp4"));
    int64_t frames = 0;
    for (const auto& stream : probe["streams"])
        if (stream["codec_type"] == "video")
            frames = std::stoll(stream["nb_frames"].get<std::string>());
    ASSERT_GT(frames, 0);

    MakeRunningPlayer(nullptr, "recorded.mp4");
    ASSERT_TRUE(TestWaitUntil([&] { return OwnerPaused(); }));
    auto decoder = VideoDecoder();
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->mTotal.load(), frames);
    EXPECT_EQ(mPlayer->GetCurrentPosition(), mPlayer->GetMaximumPosition());
    EXPECT_TRUE(TestWaitUntil([&] { return AudioDecoder()->mTotal.load() > 0; }));
}

// A file whose process is killed once the file would grow past `limit`
// bytes, as a recording is when its process dies mid-write.
constexpr int64_t kKilledAt = 450000;

class CKilledWriterFile final : public KTAVFile {
public:
    explicit CKilledWriterFile(int64_t limit) : mLimit(limit) {}
    KTAVResult Write(const void* data, size_t length, size_t* written) override
    {
        int64_t position = 0;
        GetPosition(&position);
        if (position + static_cast<int64_t>(length) > mLimit)
            raise(SIGKILL);
        return KTAVFile::Write(data, length, written);
    }

private:
    int64_t mLimit;
};

// Writes the recording until the file kills the process.
void WriteUntilKilled(const std::string& path)
{
    // Every sample's record reaches the disk, as it does about once a second.
    MP4SampleLogSetFlushIntervalForTesting(0);
    CTestMP4Writer::Recording av;
    av.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    av.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    av.repeat = 8;  // about 870 kB
    av.makeFile = [] { return std::make_shared<CKilledWriterFile>(kKilledAt); };
    CTestMP4Writer::WriteRecording(path, av);
    _exit(3);  // the file never grew that far
}

TEST_F(KTAVSourceFilePlayerTest, AKilledRecordingPlaysToItsEndOnceRecovered)
{
    // Killed inside its media: the recovery finishes the file from its
    // sample log, and the player plays it to its end.
    const std::string name = "killed.mp4";
    // The writer runs in a fresh copy of this program: a fork of this one
    // could inherit a lock that one of the fixture's threads held, and hang.
    // The copy runs this test again up to here, so the path reaches it in the
    // environment, which it keeps.
    constexpr const char* kPathVariable = "PONTARO_TEST_KILLED_RECORDING";
    setenv(kPathVariable, mHome.Path(name).c_str(), 0);
    const std::string path = getenv(kPathVariable);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WriteUntilKilled(path), testing::KilledBySignal(SIGKILL), "");
    unsetenv(kPathVariable);
    ASSERT_TRUE(NoxFile_Exists(path));

    ASSERT_TRUE(KTAV_MP4::MP4Helper::RecoverMP4(path).Succeeded());
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    const auto probe = CTestMediaTools::Probe("-show_streams", path);
    int64_t frames = 0;
    for (const auto& stream : probe["streams"])
        if (stream["codec_type"] == "video")
            frames = std::stoll(stream["nb_frames"].get<std::string>());
    ASSERT_GT(frames, 0);

    MakeRunningPlayer(nullptr, name);
    ASSERT_TRUE(TestWaitUntil([&] { return OwnerPaused(); }));
    auto decoder = VideoDecoder();
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->mTotal.load(), frames);
    EXPECT_EQ(mPlayer->GetCurrentPosition(), mPlayer->GetMaximumPosition());
}

} // namespace
