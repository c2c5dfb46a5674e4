// The MP4 multiplexer unit: its properties, its start, the key-frame test,
// the totals and the silent frame; GOP-cache recordings and lone followers
// written into files and checked with ffprobe and ffmpeg.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/containers/KTAVMultiplexerStrategyMP4.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVFile.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Standard error is folded into the returned text, so an expected empty string means the tool
// printed nothing on either stream. The exit status is dropped, and callers judge by the text
// alone.
std::string Shell(const std::string& command) {
    int status = 0;
    return CTestMediaTools::Run(command + " 2>&1", status, true);
}

// Tells the two kinds apart by the first byte: an ADTS frame starts with its sync byte 0xFF, while
// an Annex B picture starts with the zeros of a start code. The bytes are read under a read lock.
// A failed lock, or a buffer of one byte or none, gives false, which the counting in the GOP-cache
// test takes as video.
bool IsAudio(const KTAVMediaBufferPtr& buffer) {
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result(KTAVResult::Ok);
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    return result.Succeeded() && ram && ram->GetSize() > 1 && ram->GetData()[0] == 0xFF;
}

TEST(MP4Filter, PropertiesStartAndTheSilentFrame) {
    KTAVUnitHarness<KTAVMultiplexerMP4Filter> mux{KTAVFilterCreationDescriptor()};
    mux->SetStringProperty(kKTAVPropRecordingVideoCodec, "HEVC");
    EXPECT_EQ(mux->GetStringProperty(kKTAVPropRecordingVideoCodec), "HEVC");
    // One text is too long by a character and the other is empty. Both read back as four blanks,
    // so neither leaves the earlier "HEVC" in place.
    for (const char* text : {"HEVC1", ""}) {
        mux->SetStringProperty(kKTAVPropRecordingVideoCodec, text);
        EXPECT_EQ(mux->GetStringProperty(kKTAVPropRecordingVideoCodec), "    ");
    }
    mux->SetIntProperty(kKTAVPropTrackSelection, 3);
    // The call is qualified with the base class, so it shows that the property set on the unit has
    // reached the multiplexer underneath.
    EXPECT_EQ(mux->KTAVMultiplexerMP4::GetTrackSelection(), 3);
    mux->SetIntProperty(kKTAVPropRecordingAudioCodec, 146);
    EXPECT_EQ(mux->GetIntProperty(kKTAVPropRecordingAudioCodec), 146);
    EXPECT_EQ(mux->GetIntProperty(kKTAVPropRecordingDroppedVideo), 0);
    // Plain Init is refused and leaves the unit uninitialized. A recording starts through
    // InitWithOutputFile, as Start below does.
    EXPECT_EQ(mux->Init().GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_FALSE(mux->IsInitialized());

    KTAVMediaBufferPtr silent;
    EXPECT_EQ(mux->CreateSilentAudioBuffer(KTAVDuration(21333), nullptr).GetCode(), KTAVResult::ErrNullPointer);
    CTestMP4Writer::MakeBuffer({0}, 0, -1);  // the RAM pool
    ASSERT_TRUE(mux->CreateSilentAudioBuffer(KTAVDuration(21333), &silent).Succeeded());
    // 21333 µs is one AAC frame of 1024 samples at 48 kHz: 1024 / 48000 s = 21333.3 µs, cut to
    // whole microseconds.
    EXPECT_EQ(silent->GetDuration().GetMicroseconds(), 21333);
    EXPECT_EQ(silent->GetDataSize(), 597);
    AdtsHeader header;
    ASSERT_TRUE(ParseAdtsHeader(header, KTAVMultiplexerMP4Filter::GetSilentAacFrame(), 597).Succeeded());
    // The frame length field of ADTS counts the header too, so it must equal the size of the whole
    // buffer. Sampling frequency index 3 stands for 48000 Hz.
    EXPECT_EQ(header.fFrameLength, 597);
    EXPECT_EQ(header.fSamplingFrequencyIndex, 3);
    // ffmpeg decodes it without complaint.
    CTestTemporaryFolder folder("silent");
    const std::string path = folder.Path("silent.aac");
    CTestMediaTools::WriteFile(path, Bytes(KTAVMultiplexerMP4Filter::GetSilentAacFrame(),
                                           KTAVMultiplexerMP4Filter::GetSilentAacFrame() + 597));
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path, "aac"), "");
}

TEST(MP4Filter, KeyFrameTestReadsTheBitstream) {
    InstallBitstreamSyncFrameTests();  // as the MP4 unit does when it is made
    const auto units = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_360p30_ip.264"), false).units;
    ASSERT_GE(units.size(), 13u);
    auto idr = CTestMP4Writer::MakeBuffer(units[0], 0, KTAVCompressedData::CodecTypeH264);
    auto p = CTestMP4Writer::MakeBuffer(units[1], 0, KTAVCompressedData::CodecTypeH264);
    EXPECT_TRUE(KTAVMultiplexerStrategyMP4::IsKeyFrame(idr));
    EXPECT_FALSE(KTAVMultiplexerStrategyMP4::IsKeyFrame(p));
    // An I slice without parameter sets is no sync picture.
    Bytes slice;
    // The low five bits of the first NAL byte are the H.264 unit type, and 5 is a slice of an IDR
    // picture, so 0x65 & 0x1F gives 5. The split units come without start codes, so one is put
    // back in front. With several such slices the last one stays.
    for (const auto& nal : CTestMediaTools::SplitAnnexB(units[0]))
        if ((nal[0] & 0x1F) == 5) slice = Bytes{0, 0, 0, 1}, slice.insert(slice.end(), nal.begin(), nal.end());
    EXPECT_FALSE(KTAVMultiplexerStrategyMP4::IsKeyFrame(CTestMP4Writer::MakeBuffer(slice, 0, 0)));
    auto audio = CTestMP4Writer::MakeBuffer({0xFF, 0xF1}, 0, KTAVCompressedData::CodecTypeNone);
    // For a buffer without a video codec the answer follows the flag: false at first, true once
    // SetKeyFrame has set it. A null buffer counts as a key frame.
    EXPECT_FALSE(KTAVMultiplexerStrategyMP4::IsKeyFrame(audio));
    audio->SetKeyFrame(true);
    EXPECT_TRUE(KTAVMultiplexerStrategyMP4::IsKeyFrame(audio));
    EXPECT_TRUE(KTAVMultiplexerStrategyMP4::IsKeyFrame(nullptr));
}

class MP4FilterFile : public ::testing::Test {
protected:
    // Brings a multiplexer to the point where it takes buffers. The track selection, codec and GOP
    // cache are set before InitWithOutputFile; that leaves the unit paused, and only then is it
    // set running and enabled. ASSERT macros need a function returning void, so the opened file
    // comes back through mFile. A second Start replaces it, so a test with two multiplexers must
    // copy the pointer in between.
    void Start(KTAVMultiplexerMP4Filter& mux, int selection, bool gopCache, const std::string& path) {
        mux.SetIntProperty(kKTAVPropTrackSelection, selection);
        mux.SetStringProperty(kKTAVPropRecordingVideoCodec, "H264");
        mux.SetEnableGOPCache(gopCache);
        mFile = std::make_shared<KTAVFile>();
        mFile->Open(path, true);  // made by the writer when missing
        ASSERT_TRUE(mux.InitWithOutputFile(mFile, path).Succeeded());
        ASSERT_EQ(mux.GetUnitState(), KTAVUnitStatePaused);
        mux.SetUnitState(KTAVUnitStateRunning);
        mux.SetEnableMultiplexer(true);
    }
    // Declared before mFile, so it is destroyed after it: the fixture lets go of the file before
    // the folder goes away.
    CTestTemporaryFolder mFolder{"mp4filter"};
    std::shared_ptr<KTAVFile> mFile;
};

TEST_F(MP4FilterFile, AudioDurationFromTheTrackAndTheRate) {
    KTAVUnitHarness<KTAVMultiplexerMP4Filter> mux{KTAVFilterCreationDescriptor()};
    Start(*mux, 3, false, mFolder.Path("audio.m4a"));
    const auto frames = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac")).units;
    for (int i = 0; i < 100; ++i) {
        // The projected time is 0 for all the frames, so the duration expected below cannot come
        // from it.
        const KTAVDuration projected(0);
        mux->WriteAudioBuffer(CTestMP4Writer::MakeBuffer(frames[static_cast<size_t>(i) % frames.size()], i * 21333, -1),
                              &projected);
    }
    KTAVMultiplexerTotals totals;
    ASSERT_TRUE(mux->GetWrittenTotals(totals).Succeeded());
    EXPECT_EQ(totals.audioFrames, 100);
    // 100 frames of 1024 samples at 48 kHz last 102400 / 48000 s = 2133333 µs. Adding up the
    // rounded frame time would give 100 * 21333 = 2133300, so the total has to come from the
    // sample count and the rate.
    EXPECT_EQ(totals.audioDuration.GetMicroseconds(), 2133333);
}

// A GOP-cache recording of a fixture stamped at its own rate: pictures left
// out, audio frames left out, audio that starts late.
struct Recording {
    const char* name;
    const char* video;
    int64_t frameNumerator;  // frame duration = numerator / denominator µs
    int64_t frameDenominator;
    // Counts the time slots, including those whose picture is left out.
    int pictures;
    std::set<int> missingPictures;
    // Measured from the first stamp, with the start inside the span and the end outside it. {0, 0}
    // is therefore an empty span that leaves nothing out.
    std::pair<int64_t, int64_t> missingAudio;  // µs span without audio
    int64_t audioStart;
};

void PrintTo(const Recording& r, std::ostream* os) { *os << r.name; }

const Recording kRecordings[] = {
    {"ip_60fps", "h264_360p60_ip.264", 1001000, 60, 240, {}, {0, 0}, 0},
    {"gap_and_video_lead_30fps", "h264_360p30_ip.264", 1000000, 30, 240, {100, 101, 102, 103}, {3000000, 3200000}, 0},
    {"audio_starts_late", "h264_360p30_ip.264", 1000000, 30, 240, {}, {0, 0}, 1500000},
};

class GOPCacheRecording : public MP4FilterFile, public ::testing::WithParamInterface<Recording> {};

// Feeds sound and pictures interleaved by time, then compares the finished file with what the
// multiplexer delivered, not with what was fed in. The recording may therefore hold fewer pictures
// than the input, as long as file and deliveries agree.
TEST_P(GOPCacheRecording, PlaysWithEveryFrameWrittenAndTracksInStep) {
    const Recording& r = GetParam();
    const std::string path = mFolder.Path(std::string(r.name) + ".mp4");
    const auto video = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath(r.video), false).units;
    const auto audio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac")).units;
    const int64_t da = 21333;
    KTAVUnitHarness<KTAVMultiplexerMP4Filter> mux{KTAVFilterCreationDescriptor()};
    Start(*mux, 1, true, path);
    // Collecting starts before the first write so that no delivery is missed. Output 0 carries
    // both kinds of buffer, which is why they are sorted by IsAudio later.
    auto& written = mux.Collect(0);
    // Stamped from 1 s on, as a capture clock would.
    const int64_t base = 1000000;
    int64_t audioIndex = 0;
    for (int i = 0; i < r.pictures; ++i) {
        // Each stamp is computed from the index, so rounding does not add up. At 30 pictures a
        // second the offsets are 0, 33333, 66666 and 100000 µs.
        const int64_t t = base + i * r.frameNumerator / r.frameDenominator;
        const int64_t next = base + (i + 1) * r.frameNumerator / r.frameDenominator;
        // Writes the sound that starts before the next picture, then the picture itself. In the
        // first slot at 30 pictures a second, up to 1033333, these are the frames at 1000000 and
        // 1021333; the one at 1042666 waits for the next slot. The step 64000 / 3 is the exact
        // frame time, so frame 3 lands on 64000 and not on 63999.
        for (int64_t ta = base + audioIndex * 64000 / 3; ta < next; ta = base + ++audioIndex * 64000 / 3) {
            const int64_t rel = ta - base;
            // The loop step still advances audioIndex here, so a frame left out keeps its place in
            // time and leaves a real gap.
            if (rel < r.audioStart || (rel >= r.missingAudio.first && rel < r.missingAudio.second)) continue;
            auto frame = CTestMP4Writer::MakeBuffer(audio[static_cast<size_t>(audioIndex) % audio.size()], ta, -1);
            frame->SetDuration(KTAVDuration(da));
            mux.Write(1, frame);
        }
        // Checked after the sound of the slot has been written, so only the picture is lost.
        if (r.missingPictures.count(i)) continue;
        auto picture = CTestMP4Writer::MakeBuffer(video[static_cast<size_t>(i) % video.size()], t,
                                                  KTAVCompressedData::CodecTypeH264);
        // Taken as the distance to the next stamp, so the durations join without holes: 33333,
        // 33333, then 33334 µs.
        picture->SetDuration(KTAVDuration(next - t));
        mux.Write(0, picture);
    }
    // Deinit runs while the file is still open, and the file is closed before the tools read it.
    // The deliveries are counted after both, so buffers handed on during Deinit are included.
    mux->Deinit();
    mFile->Close();
    size_t videoWritten = 0;
    size_t audioWritten = 0;
    for (const auto& d : written.Deliveries()) (IsAudio(d.buffer) ? audioWritten : videoWritten)++;
    // Keeps the comparisons below from passing on a nearly empty recording: of 240 slots, more
    // than 120 pictures must have come through.
    ASSERT_GT(videoWritten, static_cast<size_t>(r.pictures / 2));

    EXPECT_EQ(Shell("ffprobe -v warning " + path), "");
    const auto probe = CTestMediaTools::Probe("-show_streams", path);
    double durations[2] = {0, 0};
    for (const auto& stream : probe["streams"]) {
        const bool isVideo = stream["codec_type"] == "video";
        EXPECT_EQ(std::stoul(stream["nb_frames"].get<std::string>()), isVideo ? videoWritten : audioWritten);
        durations[isVideo ? 0 : 1] = std::stod(stream["duration"].get<std::string>());
    }
    // The tolerance is just over one AAC frame (0.02133 s), so the tracks must end up equally long
    // to within a frame, even where the sound starts 1.5 s late or has a gap.
    EXPECT_NEAR(durations[0], durations[1], 0.0214) << r.name;
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
}

INSTANTIATE_TEST_SUITE_P(All, GOPCacheRecording, ::testing::ValuesIn(kRecordings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MP4FilterFile, TwoFollowersWithoutAMasterWriteTheirFiles) {
    const auto video = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_360p30_ip.264"), false).units;
    const auto audio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac")).units;
    const std::string videoPath = mFolder.Path("follower.m4v");
    const std::string audioPath = mFolder.Path("follower.m4a");
    KTAVUnitHarness<KTAVMultiplexerMP4Filter> videoMux{KTAVFilterCreationDescriptor()};
    KTAVUnitHarness<KTAVMultiplexerMP4Filter> audioMux{KTAVFilterCreationDescriptor()};
    Start(*videoMux, 2, false, videoPath);
    // Kept here because the next Start overwrites mFile, and both files have to be closed at the
    // end.
    auto videoFile = mFile;
    Start(*audioMux, 3, false, audioPath);
    auto audioFile = mFile;
    EXPECT_TRUE(videoMux->IsTracksyncFollower());
    EXPECT_TRUE(videoMux->IsMultiplexerEnabled());
    // Both get 48 buffers but cover different times, about 1.6 s of pictures and 1.02 s of sound.
    // Neither file may wait for the other or be cut to its length: all 48 frames are expected in
    // each.
    for (size_t i = 0; i < 48; ++i) {
        videoMux.Write(0, CTestMP4Writer::MakeBuffer(video[i % video.size()], static_cast<int64_t>(i) * 33333,
                                                     KTAVCompressedData::CodecTypeH264));
        audioMux.Write(1, CTestMP4Writer::MakeBuffer(audio[i], static_cast<int64_t>(i) * 21333, -1));
    }
    videoMux->Deinit();
    audioMux->Deinit();
    videoFile->Close();
    audioFile->Close();
    for (const auto& [path, frames] : {std::pair{videoPath, 48}, {audioPath, 48}}) {
        EXPECT_EQ(Shell("ffprobe -v warning " + path), "") << path;
        const auto probe = CTestMediaTools::Probe("-show_streams", path);
        // Stops the test before streams[0] is read from an empty list, and shows that a follower
        // writes its own track alone.
        ASSERT_EQ(probe["streams"].size(), 1u) << path;
        EXPECT_EQ(std::stoi(probe["streams"][0]["nb_frames"].get<std::string>()), frames) << path;
        EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "") << path;
    }
}

} // namespace
