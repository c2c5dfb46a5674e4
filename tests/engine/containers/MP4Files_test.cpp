// Whole MP4 files: files assembled like this system's recordings, checked by
// ffprobe, ffmpeg and atomicparsley; a sparse file past 4 GiB; ffmpeg's own
// files loaded and trimmed in place; the user data replaced in place.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/containers/CFreeAtom.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/core/KTAVFile.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestMP4Assembler.h"

using KTAV_MP4::MP4Helper;

namespace {

// One way to assemble a file. A null video or audio pointer means the file has no such track, and
// the tests branch on these pointers. The name becomes the suffix of the test's name, so it must
// be unique and hold only letters, digits and underscores, as GoogleTest demands.
struct Layout {
    const char* name;
    const char* video;
    bool hevc;
    const char* audio;
};

// The HEVC fixtures reorder pictures; tables without composition offsets (as
// this system writes them) give those pictures decoding-order times, which
// ffmpeg's null muxer reports. Only streams without reordering are decoded.
bool Decodes(const struct Layout& l);

// UserDataReplacedInPlace takes entry 0 directly and decodes the result without asking Decodes()
// first, so the first entry has to stay a layout without reordered pictures.
const Layout kLayouts[] = {
    {"h264_aac", "h264_720p50_baseline.264", false, "aac_48k_stereo.aac"},
    {"hevc", "hevc_1080p5994_main.265", true, nullptr},
    {"video_only", "h264_720p50_baseline.264", false, nullptr},
    {"audio_48k", nullptr, false, "aac_48k_stereo.aac"},
    {"audio_44k1", nullptr, false, "aac_44k1_mono.aac"},
};

bool Decodes(const Layout& l) { return !l.hevc; }

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct, which are mostly pointers.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// Gives back what ffprobe prints at warning level or above. The "2>&1" is needed because ffprobe
// writes its messages to the error stream. An empty result means ffprobe had nothing to complain
// about; the exit status is not passed on to the caller.
std::string Warnings(const std::string& path) {
    int status = 0;
    return CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true);
}

// Turns a layout into assembler options. FixturePath is called only for a track the layout has,
// since the name pointer is null otherwise. The returned record of offsets, durations and sync
// samples is what the tests compare the file against.
CTestMP4Assembler::Written Assemble(const std::string& path, const Layout& l, int repeat) {
    CTestMP4Assembler::Options o;
    o.video = l.video ? CTestMediaTools::FixturePath(l.video) : "";
    o.hevc = l.hevc;
    o.audio = l.audio ? CTestMediaTools::FixturePath(l.audio) : "";
    o.repeat = repeat;
    return CTestMP4Assembler::Assemble(path, o);
}

// Opens a file for the tests that may write to it. The check is EXPECT and not ASSERT because a
// fatal assertion can't be used in a function that returns a value; after a failed open the object
// is still handed back and the test goes on with the failure noted.
KTAVFileInterfacePtr Open(const std::string& path) {
    auto file = std::make_shared<KTAVFile>();
    EXPECT_TRUE(file->Open(path, true).Succeeded());
    return file;
}

class MP4AssembledFileTest : public ::testing::TestWithParam<Layout> {};

}  // namespace

// Checks the same file from two sides: first ffprobe and ffmpeg must agree with the assembler's
// record, then this system's own loader must. An error shared by writer and loader would therefore
// still show up in the first half.
TEST_P(MP4AssembledFileTest, PeersReadWhatWasWritten) {
    const Layout& l = GetParam();
    CTestTemporaryFolder folder("mp4-files");
    const std::string path = folder.Path("file.mp4");
    CTestMP4Assembler::Written w = Assemble(path, l, 3);
    EXPECT_EQ(Warnings(path), "");
    if (Decodes(l)) {
        EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    }
    // With -count_packets ffprobe reads through the whole file and counts what it really finds,
    // instead of repeating a count stored in the tables. It reports the number as a JSON string,
    // hence the stoull below.
    nlohmann::json probe = CTestMediaTools::Probe("-count_packets -show_streams -show_format", path);
    for (const auto& stream : probe["streams"]) {
        uint64_t packets = std::stoull(stream["nb_read_packets"].get<std::string>());
        if (stream["codec_type"] == "video") {
            EXPECT_EQ(packets, w.videoFrames);
        } else {
            EXPECT_EQ(packets, w.audioFrames);
        }
    }
    double duration = std::stod(probe["format"]["duration"].get<std::string>());
    // The movie lasts as long as its longer track, so the larger of the two durations is expected.
    // Both are in seconds, and 50 ms of difference are allowed.
    EXPECT_NEAR(duration, std::max(w.videoDuration, w.audioDuration), 0.05);

    // Loading gives back what was written, every sample included.
    MP4FileTracks tracks;
    ASSERT_TRUE(MP4Helper::GetTrackListFromStblAtom(Open(path), tracks).Succeeded());
    if (l.video) {
        // Where a file has video, the loader puts it in slot 0. Kind 1 stands for video; a slot of
        // kind 0 is unused, as the loop in FfmpegFilesLoadAsProbed shows.
        KTAV_MP4::MP4TrackMux& video = tracks.fTracks[0];
        EXPECT_EQ(video.GetTrackKind(), 1);
        std::vector<uint64_t> offsets;
        uint64_t offset = 0, size = 0;
        int64_t index = 0;
        // Each call moves on to the track's next sample, and the first call that fails ends the
        // list. A sample too many or too few thus makes the two vectors differ in length.
        while (video.ReadNextSampleInfo(offset, size, index).Succeeded()) {
            offsets.push_back(offset);
        }
        EXPECT_EQ(offsets, w.videoOffsets);
        EXPECT_EQ(video.fTables.fSyncSamples, std::deque<uint32_t>(w.syncSamples.begin(), w.syncSamples.end()));
    }
}

// Cuts the first third off an assembled file and checks that the file keeps its size, that nothing
// ahead of 'moov' changed, and that the remaining duration fits the place where the track can
// start again.
TEST_P(MP4AssembledFileTest, TrimInPlace) {
    const Layout& l = GetParam();
    CTestTemporaryFolder folder("mp4-trim");
    const std::string path = folder.Path("file.mp4");
    CTestMP4Assembler::Written w = Assemble(path, l, 4);
    const double full = l.video ? w.videoDuration : w.audioDuration;
    const double requested = full / 3;
    Bytes before = CTestMediaTools::ReadFile(path);
    // KTAVDuration counts microseconds while the durations here are seconds. For a track of 6 s,
    // requested is 2.0 and the cut is 2000000.
    KTAVDuration cut(static_cast<int64_t>(requested * 1e6));
    KTAVDuration unused;
    ASSERT_TRUE(MP4Helper::TrimMP4(path, true, false, cut, unused).Succeeded());
    Bytes after = CTestMediaTools::ReadFile(path);
    // The equal size is asserted first because the comparison after it reads moovPosition bytes
    // from both buffers. Together they show that the trim rewrites only from 'moov' on: the
    // dropped samples' data stays where it was.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + w.moovPosition, after.begin()));
    EXPECT_EQ(Warnings(path), "");
    if (Decodes(l)) {
        EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    }
    // Video starts again at the first key picture from the requested time on;
    // sound at the chunk after the first one from there.
    double start = cut.GetMicroseconds() / 1e6;
    // Looks for the first key picture that is not earlier than the request. With 20 ms frames,
    // sync samples 1, 51 and 101 and a request of 1.5 s, sample 51 gives 1.0 and is passed over,
    // and sample 101 gives 2.0 and ends the loop. This relies on an ascending list; if no key
    // picture is late enough, the last one stays.
    if (l.video) {
        const double frame = static_cast<double>(w.frameDuration) / 1e6;
        for (uint32_t s : w.syncSamples) {
            // Sync samples are numbered from 1, so sample 1 starts at time 0.
            start = (s - 1) * frame;
            // The small allowance keeps a key picture that lies exactly at the requested time from
            // being missed through floating-point rounding.
            if (start >= requested - 1e-6) break;
        }
    }
    nlohmann::json probe = CTestMediaTools::Probe("-show_streams", path);
    const auto& stream = probe["streams"][0];
    // The duration may be off by one video frame. A file with sound only has no video frame to go
    // by and gets a fixed allowance in seconds.
    const double frame = l.video ? static_cast<double>(w.frameDuration) / 1e6 : 0.0234;
    EXPECT_NEAR(std::stod(stream["duration"].get<std::string>()), full - start, frame);
    // A trim that has succeeded must leave no unfinished write behind for this path.
    EXPECT_FALSE(MP4Helper::HasPendingWrite(path));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MP4AssembledFileTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MP4Files, SparseFilePast4GiB) {
    CTestTemporaryFolder folder("mp4-sparse");
    const std::string path = folder.Path("large.mp4");
    CTestMP4Assembler::Options o;
    o.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    o.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    // 5 GiB, or 5368709120 bytes. The shift has to be done in 64 bits, since the result doesn't
    // fit in 32.
    o.holeBytes = uint64_t{5} << 30;
    CTestMP4Assembler::Written w = CTestMP4Assembler::Assemble(path, o);
    // Makes sure that the last video sample really lies beyond 4294967296. Without this the rest
    // could pass on a file whose offsets all fit in 32 bits and would prove nothing.
    ASSERT_GT(w.videoOffsets.back(), uint64_t{1} << 32);
    KTAVFileInterfacePtr file = Open(path);
    int64_t size = 0;
    EXPECT_EQ(MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("moov", false), &size), w.moovPosition);
    MP4FileTracks tracks;
    ASSERT_TRUE(MP4Helper::GetTrackListFromStblAtom(file, tracks).Succeeded());
    // 'stco' stores 32-bit offsets and can't point past 4 GiB, so the video track must carry
    // 'co64' with its 64-bit ones. The search goes down from the loaded 'moov' buffer through the
    // track to its 'stbl'.
    EXPECT_NE(MP4Helper::FindChildAtom(MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(tracks.fMoovBuffer, true)),
                                       "co64"),
              nullptr);
    std::vector<uint64_t> offsets;
    uint64_t offset = 0, bytes = 0;
    int64_t index = 0;
    while (tracks.fTracks[0].ReadNextSampleInfo(offset, bytes, index).Succeeded()) {
        offsets.push_back(offset);
    }
    EXPECT_EQ(offsets, w.videoOffsets);
    EXPECT_EQ(Warnings(path), "");
    nlohmann::json packets = CTestMediaTools::Probe("-select_streams v -show_packets", path);
    std::vector<uint64_t> probed;
    for (const auto& p : packets["packets"]) {
        probed.push_back(std::stoull(p["pos"].get<std::string>()));
    }
    // Neither list is sorted here, so ffprobe has to meet the samples in the order they were
    // written as well as at the same places.
    EXPECT_EQ(probed, w.videoOffsets);
}

TEST(MP4Files, FfmpegFilesLoadAsProbed) {
    for (const char* name : {"h264_aac_720p50.mp4", "h264_aac_576i25.mp4", "h264_1080p5994_high.mp4",
                             "h264_576i25_tff.mp4", "h264_720p50_baseline.mp4", "hevc_1080p5994_main.mp4",
                             "hevc_1080p5994_main10_pq.mp4", "hevc_360p50_422.mp4", "hevc_480p2997_window.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path = CTestMediaTools::FixturePath(name);
        // Opened directly and with false, unlike in Open(), because these are the shared fixtures
        // themselves and the test only reads them.
        auto file = std::make_shared<KTAVFile>();
        ASSERT_TRUE(file->Open(path, false).Succeeded());
        MP4FileTracks tracks;
        ASSERT_TRUE(MP4Helper::GetTrackListFromStblAtom(file, tracks).Succeeded());
        for (int t = 0; t < 2; ++t) {
            KTAV_MP4::MP4TrackMux& track = tracks.fTracks[t];
            // Kind 0 marks an empty slot, as in the files without sound.
            if (track.GetTrackKind() == 0) continue;
            nlohmann::json probe = CTestMediaTools::Probe(
                std::string("-select_streams ") + (track.GetTrackKind() == 1 ? "v" : "a") + " -show_packets", path);
            std::vector<std::pair<uint64_t, uint64_t>> probed;
            for (const auto& p : probe["packets"]) {
                probed.emplace_back(std::stoull(p["pos"].get<std::string>()),
                                    std::stoull(p["size"].get<std::string>()));
            }
            std::vector<std::pair<uint64_t, uint64_t>> loaded;
            uint64_t offset = 0, size = 0;
            int64_t index = 0;
            while (track.ReadNextSampleInfo(offset, size, index).Succeeded()) {
                loaded.emplace_back(offset, size);
            }
            // Only ffprobe's list is sorted, by position and then size. The loaded list is
            // compared as it comes, so the loader must also deliver the samples in ascending file
            // order.
            std::sort(probed.begin(), probed.end());
            EXPECT_EQ(loaded, probed) << "track kind " << track.GetTrackKind();
        }
    }
}

TEST(MP4Files, FfmpegFilesLoadAndTrim) {
    for (const char* name : {"h264_aac_720p50.mp4", "h264_aac_576i25.mp4", "hevc_1080p5994_main.mp4"}) {
        SCOPED_TRACE(name);
        CTestTemporaryFolder folder("mp4-theirs");
        const std::string path = folder.Path("file.mp4");
        // The trim below rewrites its file, so each round works on a copy and the fixture stays as
        // it was for the other tests.
        CTestMediaTools::WriteFile(path, CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(name)));
        MP4FileTracks tracks;
        ASSERT_TRUE(MP4Helper::GetTrackListFromStblAtom(Open(path), tracks).Succeeded());
        nlohmann::json probe = CTestMediaTools::Probe("-select_streams v -show_packets", path);
        std::vector<std::pair<uint64_t, uint64_t>> probed;
        for (const auto& p : probe["packets"]) {
            probed.emplace_back(std::stoull(p["pos"].get<std::string>()), std::stoull(p["size"].get<std::string>()));
        }
        std::vector<std::pair<uint64_t, uint64_t>> loaded;
        uint64_t offset = 0, size = 0;
        int64_t index = 0;
        while (tracks.fTracks[0].ReadNextSampleInfo(offset, size, index).Succeeded()) {
            loaded.emplace_back(offset, size);
        }
        std::sort(probed.begin(), probed.end());
        EXPECT_EQ(loaded, probed);

        int64_t moovPosition = MP4Helper::GetPositionOfAtom(Open(path), CQtAtom::MakeType("moov", false));
        Bytes before = CTestMediaTools::ReadFile(path);
        // The HEVC file reorders pictures with equal decoding and display
        // times, which ffmpeg reports already before any trim.
        const bool silentBefore = CTestMediaTools::DecodeErrors(path).empty();
        double full = std::stod(CTestMediaTools::Probe("-show_format", path)["format"]["duration"].get<std::string>());
        // Before the second key picture of these short files.
        KTAVDuration cut(50000);
        KTAVDuration unused;
        KTAVResult trimmed = MP4Helper::TrimMP4(path, true, false, cut, unused);
        ASSERT_TRUE(trimmed.Succeeded()) << trimmed.GetCode();
        Bytes after = CTestMediaTools::ReadFile(path);
        ASSERT_EQ(after.size(), before.size());
        // The part ahead of 'moov' is compared only where there is one; a position of 0 or less
        // would give no valid range.
        if (moovPosition > 0) {
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + moovPosition, after.begin()));
        }
        EXPECT_EQ(Warnings(path), "");
        if (silentBefore) {
            EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
        }
        double after_duration =
            std::stod(CTestMediaTools::Probe("-show_format", path)["format"]["duration"].get<std::string>());
        // Only bounds are checked: something must have been cut, and something must be left. The
        // exact length depends on where the fixture's next key picture lies.
        EXPECT_LT(after_duration, full);
        EXPECT_GT(after_duration, 0);
    }
}

// Files of another writer have no room for our edit lists (or edits of their
// own): the cut to a presented start falls back to the plain cut, in place.
TEST(MP4Files, FfmpegFilesCutToAPresentedStartAsBefore) {
    for (const char* name : {"h264_aac_720p50.mp4", "h264_aac_576i25.mp4", "hevc_1080p5994_main.mp4"}) {
        SCOPED_TRACE(name);
        CTestTemporaryFolder folder("mp4-theirs-cut");
        const std::string path = folder.Path("file.mp4");
        const std::string plain = folder.Path("plain.mp4");
        const Bytes original = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(name));
        CTestMediaTools::WriteFile(path, original);
        CTestMediaTools::WriteFile(plain, original);
        KTAVDuration cut(50000);
        KTAVDuration unused;
        // The plain cut on the second copy serves as the reference. When both files match byte for
        // byte, the other call did the same cut at 50000 microseconds and its second time, 200000,
        // had no effect on the result.
        ASSERT_TRUE(MP4Helper::TrimMP4(plain, true, false, cut, unused).Succeeded());
        ASSERT_TRUE(MP4Helper::TrimMP4ToPresentation(path, KTAVDuration(50000), KTAVDuration(200000)).Succeeded());
        EXPECT_EQ(CTestMediaTools::ReadFile(path), CTestMediaTools::ReadFile(plain));
        EXPECT_EQ(CTestMediaTools::ReadFile(path).size(), original.size());
        EXPECT_FALSE(MP4Helper::HasPendingWrite(path));
    }
}

TEST(MP4Files, UserDataReplacedInPlace) {
    CTestTemporaryFolder folder("mp4-udta");
    const std::string path = folder.Path("file.mp4");
    CTestMP4Assembler::Written w = Assemble(path, kLayouts[0], 1);
    const std::string cover = folder.Path("cover.png");
    int made = 0;
    // Makes a 16x16 picture on the spot. The exit status is asserted next, so that a failed ffmpeg
    // run is reported here and not as a puzzling error in the cover's update.
    CTestMediaTools::Run("ffmpeg -v error -nostdin -y -f lavfi -i color=red:s=16x16 -frames:v 1 '" + cover + "'", made);
    ASSERT_EQ(made, 0);
    // Taken before the first of three rewrites, so the comparison at the end covers them all.
    Bytes before = CTestMediaTools::ReadFile(path);
    KTAVFileInterfacePtr file = Open(path);
    ASSERT_TRUE(MP4Helper::UpdateUdtaAtom(file, "", true, true).Succeeded());
    EXPECT_EQ(Warnings(path), "");
    ASSERT_TRUE(MP4Helper::UpdateUdtaAtom(file, cover, true, true).Succeeded());

    // Titles and description as the metadata writer puts them, in the room of
    // the 'udta' this build left.
    uint8_t* moov = MP4Helper::ReadMoovAtom(file);
    ASSERT_NE(moov, nullptr);
    // Points into the moov buffer and is valid only until that buffer is freed. Its size is
    // therefore read into room before the free.
    uint8_t* udta = MP4Helper::FindChildAtom(moov, "udta");
    MP4UserData read;
    ASSERT_EQ(MP4Helper::ReadUdtaAtom(udta, read, true, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read.fCoverImageType, 1);
    MP4UserData data;
    data.fNameText = "Name";
    data.fDescriptionText = "Description";
    data.fCoverImageType = 1;
    data.fCoverImageData = read.fCoverImageData;
    data.fCoverImageSize = read.fCoverImageSize;
    data.fOwnsCoverImage = true;
    CUdtaAtom replacement;
    MP4Helper::BuildMetaAtom(replacement, data, 0);
    uint64_t room = MP4Helper::GetAtomSize(udta);
    // The filler takes up what the new content leaves, less 8 bytes for its own header. With a
    // room of 5000 and a replacement of 1200, its payload is 3792, and 1200 + 8 + 3792 is 5000
    // again. The replacement must be at least 8 bytes smaller than the room or the unsigned
    // subtraction wraps around, and its size has to be taken before the filler becomes its child.
    CFreeAtom rest(static_cast<uint32_t>(room - replacement.GetTotalSize() - 8));
    replacement.AddChild(&rest);
    Bytes bytes = Serialized(replacement);
    // The new atom must fill the old one's place exactly, because the enclosing 'moov' keeps its
    // size and whatever follows is not moved.
    ASSERT_EQ(bytes.size(), room);
    int64_t moovPosition = 0;
    std::free(moov);
    // Read again to learn where 'moov' lies in the file. The place to write is that position plus
    // the distance of 'udta' within the buffer: 1000000 and 2400 would give 1002400.
    moov = MP4Helper::ReadMoovAtom(file, &moovPosition);
    ASSERT_TRUE(MP4Helper::UpdateAtomInFile(file, bytes.data(), bytes.size(),
                                            moovPosition + (MP4Helper::FindChildAtom(moov, "udta") - moov))
                    .Succeeded());
    std::free(moov);
    file->Close();
    Bytes after = CTestMediaTools::ReadFile(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + w.moovPosition, after.begin()));
    // ffprobe takes the cover for a picture stream without a time scale, and
    // says so; the movie itself reads as before.
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    int status = 0;
    std::string items = CTestMediaTools::Run("AtomicParsley '" + path + "' -t", status);
    for (const char* item : {"\xC2\xA9" "day", "\xC2\xA9" "nam", "desc", "covr"}) {
        EXPECT_NE(items.find(std::string("Atom \"") + item + "\""), std::string::npos) << item << "\n" << items;
    }
}

TEST(MP4Files, UpdateUdtaNeedsItsRoom) {
    // 'udta' of 200 bytes: a new one of 150 gets a 'free' of 50 and the 200
    // bytes are rewritten; the builder's own udta is 5120 bytes larger than
    // its content, so a small old 'udta' is refused and nothing changes.
    CTestTemporaryFolder folder("mp4-udta-room");
    const std::string path = folder.Path("file.mp4");
    // The sizes have to add up: 'moov' is 0xE0, or 224 bytes, made of its 8-byte header, the 16
    // bytes of 'mvhd' and the 200 of the 'udta' appended below.
    Bytes file = Hex("00 00 00 08 'wide' 00 00 00 E0 'moov' 00 00 00 10 'mvhd' 00 00 00 00 00 00 00 00");
    Bytes udta(200, 0);
    CQtAtom::WriteUInt32(udta.data(), 200);
    CQtAtom::WriteUInt32(udta.data() + 4, CQtAtom::MakeType("udta", false));
    file.insert(file.end(), udta.begin(), udta.end());
    CTestMediaTools::WriteFile(path, file);
    EXPECT_EQ(MP4Helper::UpdateUdtaAtom(Open(path), "", true, true).GetCode(), KTAVResult::ErrInsufficientMemory);
    // The refusal must come before anything is written, so the whole file is compared and not just
    // its size.
    EXPECT_EQ(CTestMediaTools::ReadFile(path), file);
}
