// The MP4 writer as timeshift buffer: the ring turning by the projected
// duration outside recording states, steering around the reader's mark, and
// reading the file back while it is written.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <cstring>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFile.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

void SetState(int64_t state) { KTAVManager::GetInstance()->GetTimeshiftInformation()->SetTimeshiftState(state, true); }

// A/V written picture by picture (audio closes the video chunks, so each
// picture starts a chunk and the ring is checked there).
class TimeshiftWriter : public ::testing::Test {
protected:
    void SetUp() override {
        mVideo = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_720p50_baseline.264"), false);
        mAudio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac"));
        mPath = mFolder.Path("Game_Tidebank.mp4");
        mFile = std::make_shared<KTAVFile>();
        mFile->Open(mPath, true);
        KTAVTimeshiftSettings settings;
        settings.mSize = KTAVDuration::OneSecond() * 2;
        ASSERT_TRUE(mMux.Open(mFile, mPath, settings).Succeeded());
    }
    void TearDown() override {
        mMux.Close("");
        mFile->Close();
        SetState(0);
    }
    // Writes pictures (and the audio up to them) until the projected duration
    // reaches the end.
    void WriteUntil(int64_t end) {
        while (mTime < end) {
            const KTAVDuration projected(mTime);
            ASSERT_TRUE(mMux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(mVideo.units[mIndex % mVideo.units.size()], mTime,
                                                                         KTAVCompressedData::CodecTypeH264),
                                              &projected)
                            .Succeeded());
            while (mAudioTime <= mTime) {
                const KTAVDuration at(mAudioTime);
                ASSERT_TRUE(mMux.WriteAudioBuffer(CTestMP4Writer::MakeBuffer(mAudio.units[mAudioIndex % mAudio.units.size()],
                                                                             mAudioTime, -1),
                                                  &at)
                                .Succeeded());
                ++mAudioIndex;
                mAudioTime += mAudio.frameDuration;
            }
            ++mIndex;
            mTime += mVideo.frameDuration;
        }
    }

    CTestTemporaryFolder mFolder{"mp4ring"};
    CTestMP4Writer::Stream mVideo;
    CTestMP4Writer::Stream mAudio;
    std::string mPath;
    std::shared_ptr<KTAVFile> mFile;
    KTAVMultiplexerMP4 mMux;
    size_t mIndex = 0;
    size_t mAudioIndex = 0;
    int64_t mTime = 0;
    int64_t mAudioTime = 0;
};

TEST_F(TimeshiftWriter, RingTurnsEveryLengthWhileOnlyBuffering) {
    SetState(2);
    WriteUntil(2000000);
    EXPECT_EQ(mMux.GetWrapCount(), 1u);
    const uint64_t reached = mMux.GetWritePosition();
    WriteUntil(2100000);
    EXPECT_EQ(mMux.GetWrapCount(), 2u);
    EXPECT_GE(mMux.GetRingEnd(), reached);
    EXPECT_LT(mMux.GetWritePosition(), reached);
    EXPECT_EQ(mMux.GetTimeshiftOffset().GetMicroseconds(),
              mMux.GetRecordedDuration().GetMicroseconds() - 2000000);
    WriteUntil(4100000);
    EXPECT_EQ(mMux.GetWrapCount(), 3u);
}

class TimeshiftRecordingStates : public TimeshiftWriter, public ::testing::WithParamInterface<int64_t> {};

TEST_P(TimeshiftRecordingStates, RingNeverTurnsWhileRecording) {
    SetState(GetParam());
    WriteUntil(4500000);
    EXPECT_EQ(mMux.GetWrapCount(), 1u);
    EXPECT_EQ(mMux.GetTimeshiftOffset().GetMicroseconds(), 0);
    EXPECT_EQ(mMux.GetWritePosition(), mMux.GetMediaStart() + mMux.GetMdatPayload());
}

INSTANTIATE_TEST_SUITE_P(States, TimeshiftRecordingStates, ::testing::Values(1, 3));

TEST_F(TimeshiftWriter, WritingJumpsPastTheReadersMark) {
    SetState(2);
    WriteUntil(2100000);
    ASSERT_EQ(mMux.GetWrapCount(), 2u);
    // The reader still needs the chunks from 0.5 s on, a little ahead of the
    // writer now: once recording, the writer goes on behind the ring's end.
    ASSERT_TRUE(mMux.SetReadPosition(KTAVTimestamp(500000)).Succeeded());
    ASSERT_GT(mMux.GetReadMark(), mMux.GetWritePosition());
    ASSERT_LT(mMux.GetReadMark(), mMux.GetWritePosition() + 10485760);
    SetState(1);
    const uint64_t ringEnd = mMux.GetRingEnd();
    WriteUntil(2200000);
    EXPECT_GE(mMux.GetWritePosition(), ringEnd);
    EXPECT_EQ(mMux.GetWrapCount(), 2u);
}

// A recording from the buffer begins with the first picture and the first
// sound frame at or after its position, picture-exact, not at the next chunk.
TEST_F(TimeshiftWriter, ARecordingStartMarksTheFirstSamplesAtItsPosition) {
    SetState(2);
    WriteUntil(1000000);
    ASSERT_EQ(mVideo.frameDuration, 20000);
    ASSERT_EQ(mAudio.frameDuration, 21333);
    struct Case {
        int64_t position;
        uint64_t video;
        uint64_t audio;
    };
    // Pictures every 20 ms; sound frames every 21.333 ms.
    const Case cases[] = {
        {0, 1, 1},
        {500000, 26, 25},
        {510000, 27, 25},
        {980000, 50, 0},  // no sound frame there yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_EQ(mMux.SetRecordingStart(KTAVTimestamp(c.position)).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(mMux.GetRecordingStartSample(true), c.video);
        EXPECT_EQ(mMux.GetRecordingStartSample(false), c.audio);
        EXPECT_GE(mMux.GetRecordingMark(), mMux.GetMediaStart());
    }
    // Past what the ring holds: nothing is marked.
    EXPECT_EQ(mMux.SetRecordingStart(KTAVTimestamp(1100000)).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mMux.GetRecordingStartSample(true), 0u);
    EXPECT_EQ(mMux.GetRecordingStartSample(false), 0u);
    EXPECT_EQ(mMux.GetRecordingMark(), 0u);
}

// The capture stands ahead of the ring's last picture by the time since that
// picture was captured; measured from the pictures written, so capture times
// that drifted from the sample count earlier do not move it.
TEST_F(TimeshiftWriter, TheLivePositionIsTheLatestPictureMovedOnByTheTimeSince) {
    EXPECT_LT(mMux.GetLivePosition(KTAVTimestamp(1000000)).GetMicroseconds(), 0);
    SetState(2);
    // Capture times from 5 s on: the ring's axis counts samples from 0.
    const int64_t captureStart = 5000000;
    mTime = captureStart;
    mAudioTime = captureStart;
    WriteUntil(captureStart + 1000000);
    ASSERT_EQ(mVideo.frameDuration, 20000);
    const int64_t latest = mTime - mVideo.frameDuration;
    const int64_t pictures = static_cast<int64_t>(mIndex);
    for (const int64_t since : {int64_t{0}, int64_t{35000}, int64_t{900000}}) {
        SCOPED_TRACE(since);
        EXPECT_EQ(mMux.GetLivePosition(KTAVTimestamp(latest + since)).GetMicroseconds(),
                  (pictures - 1) * mVideo.frameDuration + since);
    }
}

// The ring, turned once, would next write over the oldest media: a recording
// that starts there keeps it, the writer goes on behind the ring's end.
TEST_F(TimeshiftWriter, WritingJumpsPastARecordingsStart) {
    SetState(2);
    WriteUntil(2100000);
    ASSERT_EQ(mMux.GetWrapCount(), 2u);
    // The reader has gone back to live; the recording starts at 0.5 s.
    ASSERT_TRUE(mMux.SetReadPosition(KTAVTimestamp(2080000)).Succeeded());
    ASSERT_TRUE(mMux.SetRecordingStart(KTAVTimestamp(500000)).Succeeded());
    ASSERT_GT(mMux.GetRecordingMark(), mMux.GetWritePosition());
    ASSERT_LT(mMux.GetRecordingMark(), mMux.GetWritePosition() + 10485760);
    std::vector<uint8_t> before(4096);
    ASSERT_TRUE(mMux.ReadData(mMux.GetRecordingMark(), before.data(), before.size()).Succeeded());
    SetState(3);
    const uint64_t ringEnd = mMux.GetRingEnd();
    WriteUntil(2600000);
    EXPECT_GE(mMux.GetWritePosition(), ringEnd);
    std::vector<uint8_t> after(before.size());
    ASSERT_TRUE(mMux.ReadData(mMux.GetRecordingMark(), after.data(), after.size()).Succeeded());
    EXPECT_EQ(before, after);
}

TEST_F(TimeshiftWriter, ReadsBackWhatIsWritten) {
    SetState(1);
    WriteUntil(200000);
    EXPECT_EQ(mMux.InitTimeshiftBufferInterface(mPath).GetCode(), KTAVResult::ErrNoData);
    EXPECT_FALSE(mMux.IsTimeshiftBufferOpen());
    WriteUntil(1000000);
    ASSERT_TRUE(mMux.InitTimeshiftBufferInterface(mPath).Succeeded());
    KTAVTimestamp position(0);
    ASSERT_TRUE(mMux.SetPosition(position).Succeeded());
    KTAVMediaBufferPtr buffer;
    size_t read = 0;
    while (mMux.ReadVideo(buffer).Succeeded()) {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        const auto& unit = mVideo.units[read % mVideo.units.size()];
        ASSERT_EQ(static_cast<size_t>(buffer->GetDataSize()), unit.size());
        EXPECT_EQ(0, std::memcmp(ram->GetData(), unit.data(), unit.size())) << read;
        ++read;
    }
    // Everything up to the chunk still open.
    EXPECT_GE(read + 1, mIndex);
    size_t audio = 0;
    while (mMux.ReadAudio(buffer).Succeeded()) ++audio;
    EXPECT_GT(audio, 0u);
    EXPECT_EQ(mMux.GetVideoFormat().mWidth, 1280);
    EXPECT_EQ(mMux.GetAudioFormat().GetSampleRate(), 48000u);
    mMux.DeinitTimeshiftBufferInterface();
}

}  // namespace
