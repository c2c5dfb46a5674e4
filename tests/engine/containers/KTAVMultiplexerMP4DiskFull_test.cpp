// The MP4 writer on a full disk: a file object refuses, with ENOSPC, every
// write that would grow the file past N bytes. The writer takes no sample
// after the failure, and Close leaves a file that ffprobe reads with every
// sample stored before it: its 'moov' in the room at the start, or, when it
// does not fit there, the sample log for the recovery.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4SampleLog.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/containers/CTestFullDiskFile.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include "RecordingLogTest.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Fed {
    std::vector<size_t> videoSizes;  // samples taken, in order
    std::vector<size_t> audioSizes;  // raw AAC payloads taken
    int refusedAfterFailure = 0;     // buffers refused with ErrInvalidState once a write failed
    int writesBeforeClose = 0;       // file writes between the failure and Close
    uint64_t mediaStart = 0;
    uint64_t payload = 0;
};

struct Recording {
    int32_t trackSelection;
    const char* file;
};

// Video and audio interleaved by time, as the multiplexer hands them on.
Fed Feed(const std::string& path, const Recording& r, int64_t limit, uint32_t room) {
    const auto video = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_720p50_baseline.264"), false);
    const auto audio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac"));
    std::vector<Bytes> v;
    std::vector<Bytes> a;
    // About three seconds of sound, and pictures as long.
    for (int i = 0; i < 3; ++i) a.insert(a.end(), audio.units.begin(), audio.units.end());
    const int64_t seconds = static_cast<int64_t>(a.size()) * audio.frameDuration;
    while (r.trackSelection != 3 && static_cast<int64_t>(v.size()) * video.frameDuration < seconds) {
        v.insert(v.end(), video.units.begin(), video.units.end());
    }
    NoxFile_Delete(path);
    auto file = std::make_shared<CTestFullDiskFile>(limit);
    file->Open(path, true);
    KTAVMultiplexerMP4 mux;
    mux.SetTrackSelection(r.trackSelection);
    mux.SetMoovRoom(room);
    Fed fed;
    EXPECT_TRUE(mux.Open(file, path, KTAVTimeshiftSettings()).Succeeded());
    fed.mediaStart = mux.GetMediaStart();
    size_t iv = 0;
    size_t ia = 0;
    while (iv < v.size() || ia < a.size()) {
        const int64_t tv = static_cast<int64_t>(iv) * video.frameDuration;
        const int64_t ta = static_cast<int64_t>(ia) * audio.frameDuration;
        const bool takeVideo = iv < v.size() && (ia >= a.size() || tv <= ta);
        const bool failedBefore = mux.HasWriteFailed();
        const int writesBefore = file->mWritesAfterRefusal;
        KTAVResult result(KTAVResult::Ok);
        if (takeVideo) {
            const KTAVDuration projected(tv);
            result = mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(v[iv], tv, KTAVCompressedData::CodecTypeH264),
                                          &projected);
            if (result.Succeeded()) fed.videoSizes.push_back(v[iv].size());
            ++iv;
        } else {
            const KTAVDuration projected(ta);
            result = mux.WriteAudioBuffer(CTestMP4Writer::MakeBuffer(a[ia], ta, KTAVCompressedData::CodecTypeNone),
                                          &projected);
            const size_t header = (a[ia][1] & 1) ? 7 : 9;
            if (result.Succeeded()) fed.audioSizes.push_back(a[ia].size() - header);
            ++ia;
        }
        if (failedBefore) {
            if (result.GetCode() == KTAVResult::ErrInvalidState) ++fed.refusedAfterFailure;
            fed.writesBeforeClose += file->mWritesAfterRefusal - writesBefore;
        }
    }
    fed.payload = mux.GetMdatPayload();
    mux.Close("");
    file->Close();
    return fed;
}

std::vector<size_t> PacketSizes(const std::string& path, const char* stream) {
    std::vector<size_t> sizes;
    const auto probe = CTestMediaTools::Probe(std::string("-show_packets -select_streams ") + stream, path);
    for (const auto& p : probe["packets"]) sizes.push_back(std::stoul(p["size"].get<std::string>()));
    return sizes;
}

std::string Warnings(const std::string& path) {
    int status = 0;
    return CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true);
}

// The file holds exactly the samples the writer took.
void ExpectSamples(const std::string& path, const Fed& fed, int32_t trackSelection) {
    EXPECT_EQ(Warnings(path), "");
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    if (trackSelection != 3) {
        EXPECT_EQ(PacketSizes(path, "v"), fed.videoSizes);
    }
    EXPECT_EQ(PacketSizes(path, "a"), fed.audioSizes);
}

enum class Moment { InsideTheFirstSample, MidRecording, DuringTheStop };

struct Case {
    const char* name;
    Recording recording;
    Moment moment;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"av_first_sample", {1, "av.mp4"}, Moment::InsideTheFirstSample},
    {"av_mid_recording", {1, "av.mp4"}, Moment::MidRecording},
    {"av_during_the_stop", {1, "av.mp4"}, Moment::DuringTheStop},
    {"m4a_mid_recording", {3, "sub.m4a"}, Moment::MidRecording},
    {"m4a_during_the_stop", {3, "sub.m4a"}, Moment::DuringTheStop},
};

class MP4WriterDiskFull : public RecordingLogTest, public ::testing::WithParamInterface<Case> {
protected:
    MP4WriterDiskFull() : RecordingLogTest("mp4-full") {}
};

TEST_P(MP4WriterDiskFull, TheFileHoldsEverySampleWrittenBeforeTheFailure) {
    const Case& c = GetParam();
    const std::string path = mFolder.Path(c.recording.file);
    const uint32_t room = KTAVMultiplexerMP4::kRecordingMoovRoom;
    // The whole recording once, for where its media starts and ends.
    const Fed whole = Feed(path, c.recording, -1, room);
    ASSERT_GT(whole.payload, 40000u);
    int64_t limit = 0;
    switch (c.moment) {
    case Moment::InsideTheFirstSample: limit = static_cast<int64_t>(whole.mediaStart) + 100; break;
    case Moment::MidRecording: limit = static_cast<int64_t>(whole.mediaStart + whole.payload / 2); break;
    case Moment::DuringTheStop: limit = static_cast<int64_t>(whole.mediaStart + whole.payload) + 20; break;
    }

    const Fed fed = Feed(path, c.recording, limit, room);
    EXPECT_EQ(fed.writesBeforeClose, 0);
    const std::string log = Log();
    EXPECT_FALSE(NoxFile_Exists(KTAV_MP4::MP4SampleLog::GetLogPath(path))) << log;
    if (c.moment == Moment::InsideTheFirstSample) {
        // Nothing stored: a file of its 'ftyp' alone, which recording
        // control deletes as any empty recording.
        EXPECT_TRUE(fed.videoSizes.empty() && fed.audioSizes.empty());
        EXPECT_LE(CTestMediaTools::ReadFile(path).size(), 1023u);
        return;
    }
    if (c.moment == Moment::MidRecording) {
        EXPECT_GT(fed.refusedAfterFailure, 0);
        EXPECT_LT(fed.audioSizes.size(), whole.audioSizes.size());
    } else {
        EXPECT_EQ(fed.audioSizes, whole.audioSizes);
        EXPECT_EQ(fed.videoSizes, whole.videoSizes);
    }
    ExpectSamples(path, fed, c.recording.trackSelection);
    // Not a byte past the last whole sample: the 'moov' went to the front.
    EXPECT_EQ(CTestMediaTools::ReadFile(path).size(), fed.mediaStart + fed.payload);
    EXPECT_NE(log.find("went into the room at its start"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Moments, MP4WriterDiskFull, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MP4WriterDiskFullRoom : public RecordingLogTest {
protected:
    MP4WriterDiskFullRoom() : RecordingLogTest("mp4-full-room") {}
};

// A room too small for the 'moov': the file keeps its sample log, the log
// says so, and the recovery finishes the file once there is room again.
TEST_F(MP4WriterDiskFullRoom, AMoovTooLargeForTheRoomIsLeftToTheRecovery) {
    const std::string path = mFolder.Path("small.mp4");
    const Recording r{1, "small.mp4"};
    const Fed whole = Feed(path, r, -1, 4096);
    const Fed fed = Feed(path, r, static_cast<int64_t>(whole.mediaStart + whole.payload / 2), 4096);
    const std::string log = Log();
    EXPECT_NE(log.find("ERR The 'moov' of " + path + " needs"), std::string::npos) << log;
    EXPECT_NE(log.find("ERR The 'moov' of " + path + " could not be written"), std::string::npos) << log;
    ASSERT_TRUE(NoxFile_Exists(KTAV_MP4::MP4SampleLog::GetLogPath(path)));
    ASSERT_TRUE(KTAV_MP4::MP4Helper::RecoverMP4(path).Succeeded());
    ExpectSamples(path, fed, 1);
}

}  // namespace
