// Trimming by remux: the recording rewritten sample by sample into a
// temporary file that replaces it only when complete; cancelled or cut off,
// the original stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/testing/MP4RemuxTesting.h"
#include "engine/core/KTAVFile.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestCutOffWriter.h"
#include "tests/support/containers/CTestMP4Writer.h"

using KTAV_MP4::MP4Helper;

namespace {

// A null video or audio leaves that track out. The name becomes both the file name and the suffix
// of the test name, so it may hold only letters, digits and underscores.
struct Source {
    const char* name;
    const char* video;
    bool hevc;
    const char* audio;
    int32_t trackSelection;
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

std::string Warnings(const std::string& path) {
    int status = 0;
    return CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true);
}

// Stream durations (seconds) as ffprobe reads them: video, audio (-1 when
// there is none); or, by `held`, the media the tracks hold, by their frame
// counts.
std::pair<double, double> Durations(const std::string& path, double frameDuration = 0, bool held = false) {
    // A track that is missing keeps its -1, which callers use to tell it from an empty one.
    double video = -1;
    double audio = -1;
    const auto probe = CTestMediaTools::Probe("-show_streams", path);
    for (const auto& s : probe["streams"]) {
        const bool isVideo = s["codec_type"] == "video";
        double seconds = std::stod(s["duration"].get<std::string>());
        // An edit list shortens the duration ffprobe reports but not the frame count, so only this
        // branch gives the whole media. An AAC frame holds 1024 samples: 94 frames at 48000 Hz
        // make about 2.005 s. For video the caller has to pass the frame duration in seconds, as
        // the default of 0 would yield 0.
        if (held) {
            const double frames = std::stod(s["nb_frames"].get<std::string>());
            seconds = isVideo ? frames * frameDuration : frames * 1024 / std::stod(s["sample_rate"].get<std::string>());
        }
        (isVideo ? video : audio) = seconds;
    }
    return {video, audio};
}

double OwnDuration(const std::string& path) {
    auto demux = KTAVDemultiplexerMP4::Create();
    // A file that does not open yields -1, which no expected length comes near, so the comparison
    // in the caller fails.
    if (!demux->InitTimeshiftBufferInterface(path).Succeeded()) return -1;
    const double seconds = static_cast<double>(demux->GetRecordedDuration().GetMicroseconds()) / 1e6;
    demux->DeinitTimeshiftBufferInterface();
    return seconds;
}

// Our file player's view, through the demultiplexer presenting the edits:
// the first time of a track and where its last sample ends.
std::pair<int64_t, int64_t> PresentedSpan(const std::string& path, bool video) {
    auto demux = KTAVDemultiplexerMP4::Create();
    // Presenting the edits is switched on before the file is opened; OwnDuration leaves the switch
    // alone.
    demux->SetPresentsEdits(true);
    if (!demux->InitTimeshiftBufferInterface(path).Succeeded()) return {0, -1};
    KTAVTimestamp zero(0);
    demux->SetPosition(zero);
    // Smallest start and largest end are collected over all buffers, so the result does not depend
    // on the order in which reordered pictures are delivered. With no buffer at all, first stays
    // at INT64_MAX and fails the caller's check against 0.
    int64_t first = INT64_MAX;
    int64_t end = -1;
    KTAVMediaBufferPtr buffer;
    while ((video ? demux->ReadVideo(buffer) : demux->ReadAudio(buffer)).Succeeded()) {
        first = std::min(first, buffer->GetTimestamp().GetMicroseconds());
        end = std::max(end, buffer->GetTimestamp().GetMicroseconds() + buffer->GetDuration().GetMicroseconds());
    }
    demux->DeinitTimeshiftBufferInterface();
    return {first, end};
}

// Counts are -1 for a missing track, so comparing two pairs also notices a track that was lost or
// gained.
std::pair<int64_t, int64_t> FrameCounts(const std::string& path) {
    int64_t video = -1;
    int64_t audio = -1;
    const auto probe = CTestMediaTools::Probe("-show_streams", path);
    for (const auto& s : probe["streams"]) {
        (s["codec_type"] == "video" ? video : audio) = std::stoll(s["nb_frames"].get<std::string>());
    }
    return {video, audio};
}

class Remux : public ::testing::Test {
protected:
    // Without this switch, file work counts as cancelled whenever the engine manager is not
    // initialized, as the end of CancelledWorkLeavesTheOriginal checks.
    void SetUp() override { MP4RemuxIgnoreEngineStateForTesting(true); }
    void TearDown() override {
        // The query and the switch are both static state. Resetting them here also covers a test
        // that left early on a failed assertion, so the next one does not start out cancelled.
        MP4Helper::SetRecordingWorkerStopQuery(nullptr);
        MP4RemuxIgnoreEngineStateForTesting(false);
    }
    std::string Write(const Source& s) {
        const std::string path = mFolder.Path(std::string(s.name) + ".mp4");
        CTestMP4Writer::Recording r;
        r.video = s.video ? CTestMediaTools::FixturePath(s.video) : "";
        r.hevc = s.hevc;
        r.audio = s.audio ? CTestMediaTools::FixturePath(s.audio) : "";
        r.trackSelection = s.trackSelection;
        r.repeat = 3;
        if (s.hevc) {
            // Pictures stamped in presentation order, from the order counts.
            for (const auto& unit : CTestMediaTools::TraceHeaders(r.video)) {
                // A picture may be split into several slice segments; only the first one counts,
                // which gives one entry per picture. IDR slices carry no order count, so the
                // default of 0 stands in and marks the start of a period.
                if (unit.kind.find("Slice") == std::string::npos || unit.Get("first_slice_segment_in_pic_flag") != 1) continue;
                mPocs.push_back(unit.Get("slice_pic_order_cnt_lsb", 0));
            }
        }
        // For H.264 no order counts are collected and the list of times stays empty.
        r.videoTimes = PresentationTimes(r);
        CTestMP4Writer::WriteRecording(path, r);
        return path;
    }
    // Times by rank of the order count in each IDR period (an order count of
    // 0 starts a period).
    std::vector<int64_t> PresentationTimes(const CTestMP4Writer::Recording& r) {
        // The times come out in decoding order, one for each entry of mPocs. With order counts 0,
        // 4, 2, 0, 2 and a frame duration of 20, the first period has ranks 0, 2, 1 and the second
        // 0, 1, so the result is 0, 40, 20, 60, 80.
        std::vector<int64_t> times;
        if (mPocs.empty()) return times;
        const int64_t d = CTestMP4Writer::VideoUnits(r.video, r.hevc).frameDuration;
        size_t start = 0;
        while (start < mPocs.size()) {
            // The search begins one past the start, so the 0 that opens the period does not end it
            // at once and every period holds at least one picture.
            size_t end = start + 1;
            while (end < mPocs.size() && mPocs[end] != 0) ++end;
            // A sorted copy is used because the loop below still needs the counts in decoding
            // order.
            std::vector<int64_t> sorted(mPocs.begin() + static_cast<long>(start), mPocs.begin() + static_cast<long>(end));
            std::sort(sorted.begin(), sorted.end());
            for (size_t i = start; i < end; ++i) {
                // The rank is used instead of the count itself because counts may advance by more
                // than one per picture: 0, 2, 4 have to become 0, 1, 2. Adding start places the
                // period behind all pictures of the earlier ones.
                const auto rank = std::lower_bound(sorted.begin(), sorted.end(), mPocs[i]) - sorted.begin();
                times.push_back(static_cast<int64_t>(start + static_cast<size_t>(rank)) * d);
            }
            start = end;
        }
        return times;
    }
    CTestTemporaryFolder mFolder{"mp4remux"};
    std::vector<int64_t> mPocs;
};

// The parameter is mixed in here and not in Remux, so plain TEST_F tests can share the same
// fixture.
class RemuxSources : public Remux, public ::testing::WithParamInterface<Source> {};

TEST_P(RemuxSources, ReplacesTheRecordingWithAnEqualFile) {
    const std::string path = Write(GetParam());
    // Counted before the call, since the trim replaces the file under the same path.
    const auto before = FrameCounts(path);
    // With a cut of zero nothing is taken off the front, so the call comes down to a pure rewrite
    // and the frame counts must match exactly.
    KTAVDuration cut(0);
    KTAVDuration unused(0);
    ASSERT_TRUE(MP4Helper::TrimMP4(path, false, false, cut, unused).Succeeded());
    EXPECT_FALSE(NoxFile_Exists(path + ".tmp"));
    EXPECT_EQ(Warnings(path), "");
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    EXPECT_EQ(FrameCounts(path), before);
}

INSTANTIATE_TEST_SUITE_P(Sources, RemuxSources,
                         ::testing::Values(Source{"av", "h264_720p50_baseline.264", false, "aac_48k_stereo.aac", 1},
                                           Source{"hevc", "hevc_1080p5994_main.265", true, "aac_44k1_mono.aac", 1},
                                           Source{"video_only", "h264_720p50_baseline.264", false, nullptr, 2},
                                           Source{"audio_only", nullptr, false, "aac_48k_stereo.aac", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cut at a time between key pictures, a recording keeps the key picture's
// head for decoding behind edit lists and presents from that time on: to its
// end, or for the length asked. The remux of the conversion worker keeps the
// edits; ffprobe and our own demultiplexer read the same length.
TEST_P(RemuxSources, ACutRecordingPresentsFromTheTimeAskedAlsoOnceRemuxed) {
    const Source& source = GetParam();
    // Each round writes the recording anew, because the round before has cut the file at this
    // path.
    for (const bool withLength : {false, true}) {
        SCOPED_TRACE(withLength ? "with a length" : "to the end");
        const std::string path = Write(source);
        const double videoFrame = source.video ? CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath(source.video),
                                                                            source.hevc)
                                                         .frameDuration /
                                                     1e6
                                               : 0;
        // Measured from the frame counts while the file is still whole; all expected lengths below
        // derive from it.
        const auto full = Durations(path, videoFrame, true);
        // The -1 of a missing track must not win as the smaller value. Video 6.0 and audio 5.9
        // give 5.9, video 6.0 and audio -1 give 6.0, and video -1 always gives the audio length.
        const double shortest = full.first < 0 || (full.second >= 0 && full.second < full.first) ? full.second
                                                                                                   : full.first;
        // A third into the shorter track, off any key picture or chunk start.
        const double start = shortest / 3 + 0.007;
        // A length of -1 asks for everything up to the end. Otherwise start and length together
        // stay inside both tracks: with 6 s the cut presents from 2.007 s to 4.007 s.
        const double length = withLength ? shortest / 3 : -1;
        const KTAVResult trimmed = MP4Helper::TrimMP4ToPresentation(
            path, KTAVDuration(static_cast<int64_t>(start * 1e6)), KTAVDuration(static_cast<int64_t>(length * 1e6)));
        ASSERT_TRUE(trimmed.Succeeded()) << trimmed.GetCode() << " " << full.first << " " << full.second;
        // The frame at 44100 Hz lasts about 23.2 ms, longer than the 21.3 ms at 48000 Hz, so one
        // tolerance serves both audio fixtures.
        const double audioFrame = 1024.0 / 44100.0;
        // The order matters: the first pass checks the file as it was cut, the second remuxes that
        // same file and expects the same answers, which shows that the edits were carried over.
        for (const bool remuxed : {false, true}) {
            SCOPED_TRACE(remuxed ? "remuxed" : "cut in place");
            if (remuxed) {
                KTAVDuration cut(0);
                KTAVDuration unused(0);
                ASSERT_TRUE(MP4Helper::TrimMP4(path, false, false, cut, unused).Succeeded());
            }
            EXPECT_EQ(Warnings(path), "");
            EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
            // Here the reported duration is wanted and not the held media, because it takes the
            // edit lists into account.
            const auto presented = Durations(path);
            if (source.video) {
                // To the end, 6 s cut at 2.007 s leave 3.993 s, give or take one picture.
                const double expected = withLength ? length : full.first - start;
                EXPECT_NEAR(presented.first, expected, videoFrame);
                EXPECT_NEAR(OwnDuration(path), expected, videoFrame);
            }
            if (source.audio) {
                const double expected = withLength ? length : full.second - start;
                EXPECT_NEAR(presented.second, expected, audioFrame);
                // With a picture track present, our own duration was already compared with the
                // video length above; only a recording without one is held to the audio length.
                if (!source.video) {
                    EXPECT_NEAR(OwnDuration(path), expected, audioFrame);
                }
            }
            // The head kept for decoding is hidden, never more than the time
            // asked.
            auto file = std::make_shared<KTAVFile>();
            ASSERT_TRUE(file->Open(path, false).Succeeded());
            // The caller owns the returned block, which is why it is handed to std::free once both
            // tracks are checked.
            uint8_t* moov = MP4Helper::ReadMoovAtom(file);
            ASSERT_NE(moov, nullptr);
            for (const bool video : {true, false}) {
                if (!(video ? source.video : source.audio)) continue;
                // Both start at -1, so a call that leaves the head unset fails the check for 0 or
                // more.
                int64_t head = -1;
                int64_t edited = -1;
                EXPECT_TRUE(MP4Helper::GetTrackEdit(moov, video, head, edited));
                EXPECT_GE(head, 0);
                // The one microsecond allows for rounding between the time scale of the track and
                // microseconds.
                EXPECT_LE(head, static_cast<int64_t>(start * 1e6) + 1);
                // Our player's view starts at 0 behind the head and ends
                // where the edit does.
                const auto span = PresentedSpan(path, video);
                const double frame = video ? videoFrame : audioFrame;
                // Samples of the hidden head are still delivered for decoding, with times below 0.
                EXPECT_LE(span.first, 0);
                // The earliest sample may lie before 0 by the head and less than one more frame.
                // With a head of 500000 and frames of 20000 microseconds, it has to be later than
                // -520001.
                EXPECT_GT(span.first, -head - static_cast<int64_t>(frame * 1e6) - 1);
                // Samples are delivered whole, so the last one may reach past the end of the edit
                // by part of a frame.
                EXPECT_NEAR(static_cast<double>(span.second) / 1e6, static_cast<double>(edited) / 1e6, frame);
            }
            std::free(moov);
            file->Close();
        }
    }
}

TEST_F(Remux, CancelledWorkLeavesTheOriginal) {
    const std::string path = Write(Source{"av", "h264_720p50_baseline.264", false, "aac_48k_stereo.aac", 1});
    // The whole file is kept in memory, so the comparison notices any changed byte and not just a
    // changed frame count.
    const auto original = CTestMediaTools::ReadFile(path);
    // The query answers true from the first time it is asked, so the remux has to give up with
    // ErrInvalidState.
    MP4Helper::SetRecordingWorkerStopQuery([] { return true; });
    EXPECT_TRUE(MP4Helper::ShouldCancelRecordingFileWork());
    EXPECT_EQ(MP4Helper::TrimByRemux(path).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(CTestMediaTools::ReadFile(path), original);
    EXPECT_FALSE(NoxFile_Exists(path + ".tmp"));
    // With neither query nor switch in place, the answer depends on the engine alone: work is
    // cancelled exactly when the manager is not initialized.
    MP4Helper::SetRecordingWorkerStopQuery(nullptr);
    MP4RemuxIgnoreEngineStateForTesting(false);
    EXPECT_EQ(KTAVManager::GetInstance()->IsInitialized(), !MP4Helper::ShouldCancelRecordingFileWork());
}

TEST_F(Remux, AFileThatIsNoRecordingIsLeftAlone) {
    const std::string path = mFolder.Path("raw.mp4");
    // A bare AAC stream under an .mp4 name has no boxes to read, so the remux must fail without
    // removing the file or leaving a temporary one.
    CTestMediaTools::WriteFile(path, CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("aac_48k_stereo.aac")));
    EXPECT_FALSE(MP4Helper::TrimByRemux(path).Succeeded());
    EXPECT_TRUE(NoxFile_Exists(path));
    EXPECT_FALSE(NoxFile_Exists(path + ".tmp"));
}

// Cut off in a forked child after a number of written bytes: the recording
// is either untouched or completely replaced.
class RemuxCutOff : public Remux, public ::testing::WithParamInterface<double> {};

TEST_P(RemuxCutOff, OriginalStaysWhole) {
    const std::string path = Write(Source{"av", "h264_720p50_baseline.264", false, "aac_48k_stereo.aac", 1});
    // Contents and counts are taken first, because the measuring run below really replaces the
    // file: the child is another process but writes to the same disk.
    const auto original = CTestMediaTools::ReadFile(path);
    const auto counts = FrameCounts(path);
    int64_t total = -1;
    ASSERT_EQ(CTestCutOffWriter::Run([&] { return MP4Helper::TrimByRemux(path); }, -1, &total), 0);
    // Start over from the original for the cut run.
    CTestMediaTools::WriteFile(path, original);
    // The budget is a share of the bytes a full remux writes: of 1000000 bytes, 0.99 allows
    // 990000, and 0.0 stops the child at its first write.
    const int64_t budget = static_cast<int64_t>(GetParam() * static_cast<double>(total));
    const int status = CTestCutOffWriter::Run([&] { return MP4Helper::TrimByRemux(path); }, budget);
    // Status 3 means the child was cut off, and the old file must be there byte for byte. Any
    // other run has to have finished with 0 and is compared by frame counts, as the rewritten file
    // need not have the same bytes.
    if (status == 3) {
        EXPECT_EQ(CTestMediaTools::ReadFile(path), original);
    } else {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(FrameCounts(path), counts);
    }
    EXPECT_EQ(Warnings(path), "");
}

// The points lie close together at both ends, around the creation of the temporary file and around
// its completion; at 1.0 the budget equals everything the full run wrote.
INSTANTIATE_TEST_SUITE_P(Points, RemuxCutOff, ::testing::Values(0.0, 0.01, 0.3, 0.6, 0.9, 0.99, 1.0));

}  // namespace
