// The MP4 writer: files written from the fixture streams, checked by
// ffprobe, ffmpeg and AtomicParsley; the header layout; the 64-bit 'mdat'
// boundary; the export log; refused input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/containers/CQtAtom.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFile.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/engine/codecs/bitstream/H264TestStreams.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include "RecordingLogTest.h"

namespace {

// One row describes one file to write: RecordingOf turns it into the writer's input, and the test
// reads it again to choose what to expect. A null video or audio means the file has no such
// stream. In the rows below, trackSelection 1 goes with both streams or a film with sound, 2 with
// video alone and 3 with audio alone.
struct Layout {
    const char* name;
    const char* file;
    const char* video;
    bool hevc;
    const char* audio;
    int32_t trackSelection;
    const char* videoCodec;  // ffprobe's codec_name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Layout.
// Without it a failing case would print the struct as raw bytes.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// The names become part of the test names, so they must be unique and hold nothing but letters,
// digits and underscores. The null videoCodec of audio_only is harmless because the test reads
// that field just for a video stream.
const Layout kLayouts[] = {
    {"av_4_slices", "av.mp4", "h264_720p50_baseline.264", false, "aac_48k_stereo.aac", 1, "h264"},
    {"av_ibp", "ibp.mp4", "h264_1080p5994_high.264", false, "aac_44k1_mono.aac", 1, "h264"},
    {"video_only", "video.m4v", "h264_720p50_baseline.264", false, nullptr, 2, "h264"},
    {"audio_only", "audio.m4a", nullptr, false, "aac_44k1_mono.aac", 3, nullptr},
    {"hevc", "hevc.mp4", "hevc_1080p5994_main.265", true, "aac_48k_stereo.aac", 1, "hevc"},
};

// Standard error is merged into the returned text, since ffprobe reports its warnings there.
// Callers compare the text with an empty string or search it; the exit status is dropped.
std::string Shell(const std::string& command) {
    int status = 0;
    return CTestMediaTools::Run(command + " 2>&1", status, true);
}

// The presentation times of a fixture's pictures in decoding order, as an
// encoder stamps them: the pictures of each IDR period ranked by picture
// order count.
std::vector<int64_t> PresentationTimes(const std::string& stream, bool hevc) {
    const std::string path = CTestMediaTools::FixturePath(stream);
    const int64_t frameDuration = CTestMP4Writer::VideoUnits(path, hevc).frameDuration;
    std::vector<std::vector<int64_t>> periods;
    for (const auto& unit : CTestMediaTools::TraceHeaders(path)) {
        if (unit.kind.find("Slice") == std::string::npos) continue;
        const int64_t type = unit.Get("nal_unit_type");
        // A picture may be cut into several slices, but it must add one entry. Its first slice is
        // the one whose flag is 1 in HEVC, or whose first macroblock is 0 in H.264.
        if (hevc ? unit.Get("first_slice_segment_in_pic_flag") != 1 : unit.Get("first_mb_in_slice") != 0) continue;
        // NAL unit types 19 and 20 are the two IDR kinds of HEVC, and 5 is the IDR slice of H.264.
        // Order counts start again at such a picture, so ranking across it would mix unrelated
        // numbers.
        const bool idr = hevc ? (type == 19 || type == 20) : type == 5;
        if (idr || periods.empty()) periods.emplace_back();
        // Without an order count (type 2) pictures present as they decode.
        const int64_t position = static_cast<int64_t>(periods.back().size()) * 2;
        // The second argument stands in when the header has no order count: the third picture of a
        // period then gets 4, which keeps decoding order. An IDR picture is entered as 0 whatever
        // its header says.
        periods.back().push_back(idr ? 0 : unit.Get(hevc ? "slice_pic_order_cnt_lsb" : "pic_order_cnt_lsb", position));
    }
    std::vector<int64_t> times;
    int64_t base = 0;
    for (const auto& pocs : periods) {
        // Ranks are used instead of the counts themselves, so it does not matter whether they step
        // by one or two. Counts 0, 8, 4, 2, 6 in decoding order give ranks 0, 4, 2, 1, 3, which at
        // 20000 µs a picture is 0, 80000, 40000, 20000, 60000. This holds as long as the low bits
        // do not wrap within a period.
        std::vector<int64_t> sorted = pocs;
        std::sort(sorted.begin(), sorted.end());
        for (int64_t poc : pocs) {
            const auto rank = std::lower_bound(sorted.begin(), sorted.end(), poc) - sorted.begin();
            times.push_back((base + rank) * frameDuration);
        }
        // The next period starts after the pictures of this one, so times go on rising over IDR
        // pictures: after a period of five, the next IDR picture gets time 5 * frameDuration.
        base += static_cast<int64_t>(pocs.size());
    }
    return times;
}

CTestMP4Writer::Recording RecordingOf(const Layout& l, int repeat) {
    CTestMP4Writer::Recording r;
    // The times cover one pass through the fixture, however large repeat is. The check of
    // presentation times therefore runs over this list and not over the packets of the whole file.
    if (l.video) r.videoTimes = PresentationTimes(l.video, l.hevc);
    r.video = l.video ? CTestMediaTools::FixturePath(l.video) : "";
    r.hevc = l.hevc;
    r.audio = l.audio ? CTestMediaTools::FixturePath(l.audio) : "";
    r.repeat = repeat;
    r.trackSelection = l.trackSelection;
    return r;
}

class MP4WriterFiles : public ::testing::TestWithParam<Layout> {
protected:
    // GoogleTest builds a new fixture object for each case, so the files of one layout are kept in
    // a folder object of their own that lives until that case ends.
    CTestTemporaryFolder mFolder{"mp4writer"};
};

// The raw bytes at the start are checked first, then what independent tools make of the file: no
// warnings, no decoding errors, the frame counts, the presentation times and the atom tree. A
// refused buffer ends the test early, because the counts would mean nothing after it.
TEST_P(MP4WriterFiles, PlaysCleanInThePeersWithTheFramesWritten) {
    const Layout& l = GetParam();
    const std::string path = mFolder.Path(l.file);
    const CTestMP4Writer::Recording recording = RecordingOf(l, 4);
    const auto w = CTestMP4Writer::WriteRecording(path, recording);
    ASSERT_EQ(w.refused, 0);

    const auto bytes = CTestMediaTools::ReadFile(path);
    // The two sizes differ by one four-byte brand: 16 bytes of size, type, major brand and minor
    // version, then four compatible brands for 32 bytes or three for 28.
    const size_t ftyp = l.trackSelection == 1 ? 32 : 28;
    // The extra 16 bytes are the headers of the two atoms after 'ftyp', so the reads up to ftyp +
    // 16 stay inside the buffer.
    ASSERT_GT(bytes.size(), ftyp + 16);
    EXPECT_EQ(CQtAtom::ReadUInt32(bytes.data()), ftyp);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), l.trackSelection == 3 ? "M4A " : "M4V ");
    // An atom starts with its size and then its type. The empty 'wide' atom takes eight bytes from
    // ftyp on, so its type is at ftyp + 4 and that of the following 'mdat' at ftyp + 12.
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(ftyp) + 4, bytes.begin() + static_cast<long>(ftyp) + 8), "wide");
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(ftyp) + 12, bytes.begin() + static_cast<long>(ftyp) + 16), "mdat");

    EXPECT_EQ(Shell("ffprobe -v warning -i '" + path + "'"), "");
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    const auto probe = CTestMediaTools::Probe("-show_streams -show_format", path);
    // The counts stay at -1 when ffprobe lists no such stream, and -1 is also what is expected for
    // a layout without it. A missing stream and an unexpected one both fail this way.
    int64_t videoFrames = -1;
    int64_t audioFrames = -1;
    double videoDuration = 0;
    for (const auto& s : probe["streams"]) {
        if (s["codec_type"] == "video") {
            EXPECT_EQ(s["codec_name"], l.videoCodec);
            videoFrames = std::stoll(s["nb_frames"].get<std::string>());
            videoDuration = std::stod(s["duration"].get<std::string>());
        } else if (s["codec_type"] == "audio") {
            EXPECT_EQ(s["codec_name"], "aac");
            audioFrames = std::stoll(s["nb_frames"].get<std::string>());
        }
    }
    EXPECT_EQ(videoFrames, l.video ? static_cast<int64_t>(w.videoFrames) : -1);
    EXPECT_EQ(audioFrames, l.audio ? static_cast<int64_t>(w.audioFrames) : -1);
    if (l.video) {
        // One frame of tolerance leaves room for how the length of the last picture is counted and
        // for rounding to ticks. The written duration is in microseconds, ffprobe's in seconds.
        EXPECT_NEAR(videoDuration, static_cast<double>(w.videoFrames * w.frameDuration) / 1e6,
                    static_cast<double>(w.frameDuration) / 1e6);
    }

    if (l.video) {
        // Pictures present in the order they were encoded for.
        const auto packets = CTestMediaTools::Probe("-show_packets -select_streams v", path);
        ASSERT_EQ(packets["packets"].size(), w.videoFrames);
        // Reordered pictures can make the first presentation time differ from zero. Taking it off
        // both sides compares the distances between pictures and not where the track starts.
        const double first = std::stod(packets["packets"][0]["pts_time"].get<std::string>());
        // ffprobe lists packets in the order they are stored, which is decoding order, the same
        // order as videoTimes. The tolerance of 1000 µs absorbs rounding to ticks but is far less
        // than a frame, so two swapped pictures still fail.
        for (size_t i = 0; i < recording.videoTimes.size(); ++i) {
            const double pts = std::stod(packets["packets"][i]["pts_time"].get<std::string>()) - first;
            EXPECT_NEAR(pts * 1e6, static_cast<double>(recording.videoTimes[i] - recording.videoTimes[0]), 1000.0) << i;
        }
    }

    const std::string tree = Shell("AtomicParsley '" + path + "' -T");
    for (const char* atom : {"ftyp", "wide", "mdat", "moov"}) {
        EXPECT_NE(tree.find(std::string("Atom ") + atom), std::string::npos) << atom << "\n" << tree;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MP4WriterFiles, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MP4Writer, EveryNalUnitOfAMultiSlicePictureKeepsItsOwnLength) {
    CTestTemporaryFolder folder("mp4slices");
    const std::string path = folder.Path("slices.m4v");
    CTestMP4Writer::Recording r;
    r.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    r.trackSelection = 2;
    CTestMP4Writer::WriteRecording(path, r);
    // trace_headers sees four slices per picture, each a NAL unit of its own.
    int slices = 0;
    for (const auto& unit : CTestMediaTools::TraceHeaders(path)) {
        if (unit.kind.find("Slice") != std::string::npos) ++slices;
    }
    // Had the writer stored one length for a whole picture, the three later slices would be hidden
    // inside the first NAL unit and the count would fall short of 24.
    EXPECT_EQ(slices, 6 * 4);
}

TEST(MP4Writer, NothingWrittenLeavesTheFreeAtomAndNoMoov) {
    CTestTemporaryFolder folder("mp4empty");
    const std::string path = folder.Path("empty.mp4");
    auto file = std::make_shared<KTAVFile>();
    file->Open(path, true);
    KTAVMultiplexerMP4 mux;
    ASSERT_TRUE(mux.Open(file, path, KTAVTimeshiftSettings()).Succeeded());
    // 32 bytes of 'ftyp' and 16 reserved bytes come before the media. Those 16 bytes have room for
    // 'wide' with a short 'mdat' header, or for one 'mdat' header with a 64-bit size.
    EXPECT_EQ(mux.GetMediaStart(), 48u);
    mux.Close("");
    file->Close();
    const auto bytes = CTestMediaTools::ReadFile(path);
    // The size after closing equals the media start, which proves that neither media nor a 'moov'
    // was added.
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(CQtAtom::ReadUInt32(bytes.data() + 32), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "free");
}

TEST(MP4Writer, RefusesBuffersItCannotStore) {
    CTestTemporaryFolder folder("mp4refuse");
    const std::string path = folder.Path("refuse.mp4");
    auto file = std::make_shared<KTAVFile>();
    file->Open(path, true);
    KTAVMultiplexerMP4 mux;
    ASSERT_TRUE(mux.Open(file, path, KTAVTimeshiftSettings()).Succeeded());
    const KTAVDuration at(0);
    // A start code and an access unit delimiter (type 9), with no parameter sets and no slice:
    // there is no picture to store.
    const CTestMP4Writer::Bytes noise = {0, 0, 0, 1, 0x09, 0xF0};
    EXPECT_EQ(mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(noise, 0, 0), &at).GetCode(), KTAVResult::ErrInvalidFormat);

    // ADTS frames whose length is below the header or past the buffer.
    auto frames = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac"));
    ASSERT_FALSE(frames.units.empty());
    auto cut = frames.units[0];
    // The header still states the full length, which now reaches three bytes past the end of the
    // buffer.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(mux.WriteAudioBuffer(CTestMP4Writer::MakeBuffer(cut, 0, -1), &at).GetCode(), KTAVResult::ErrInvalidFormat);
    auto shortLength = frames.units[0];
    // The ADTS frame length has 13 bits: the low two of byte 3, the whole of byte 4 and the top
    // three of byte 5. Clearing the first two parts and putting 3 in the last gives a length of 3,
    // less than the seven bytes of the header itself. The masks keep the neighbouring fields as
    // they were.
    shortLength[3] = static_cast<uint8_t>(shortLength[3] & 0xFC);
    shortLength[4] = 0;
    shortLength[5] = static_cast<uint8_t>((3 << 5) | (shortLength[5] & 0x1F));  // frame length 3
    EXPECT_EQ(mux.WriteAudioBuffer(CTestMP4Writer::MakeBuffer(shortLength, 0, -1), &at).GetCode(),
              KTAVResult::ErrInvalidFormat);
    // A refusal must come before anything is stored, otherwise the payload would hold bytes that
    // no sample describes.
    EXPECT_EQ(mux.GetMdatPayload(), 0u);
    mux.SetVideoCodec(std::string("VP90"));
    EXPECT_EQ(mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(noise, 0, 0), &at).GetCode(), KTAVResult::ErrInvalidFormat);
    mux.Close("");
}

// A video-only writer opened on a new file in a folder of its own.
struct VideoOnlyWriter {
    VideoOnlyWriter(const char* folderName, const char* fileName, const char* codec = "H264")
        : folder(folderName), path(folder.Path(fileName)) {
        file->Open(path, true);
        // Tracks and codec are chosen before Open, which already writes the 'ftyp' atom whose
        // length depends on the selection.
        mux.SetTrackSelection(2);
        mux.SetVideoCodec(std::string(codec));
        // ASSERT macros cannot be used in a constructor, so the result is kept and each test
        // asserts it before it writes.
        opened = mux.Open(file, path, KTAVTimeshiftSettings()).Succeeded();
    }
    // Closes the writer and its file and gives the file's bytes.
    std::vector<uint8_t> Finish() {
        // The writer has to close first, because finishing the recording still writes to the file.
        // The bytes are read after both are closed.
        mux.Close("");
        file->Close();
        return CTestMediaTools::ReadFile(path);
    }

    // Members are built in this order and destroyed in reverse: path needs folder, and the writer
    // and the file are gone before the folder is.
    CTestTemporaryFolder folder;
    std::string path;
    std::shared_ptr<KTAVFile> file = std::make_shared<KTAVFile>();
    KTAVMultiplexerMP4 mux;
    bool opened = false;
};

TEST(MP4Writer, AnHEVCBufferOfTwoPicturesStaysOneSample) {
    const auto stream = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("hevc_1080p5994_main.265"), true);
    ASSERT_GE(stream.units.size(), 2u);
    CTestMP4Writer::Bytes both = stream.units[0];
    both.insert(both.end(), stream.units[1].begin(), stream.units[1].end());
    VideoOnlyWriter w("mp4hevctwo", "two.m4v", "HEVC");
    ASSERT_TRUE(w.opened);
    const KTAVDuration at(0);
    ASSERT_EQ(w.mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(both, 0, 1), &at).GetCode(), KTAVResult::Ok);
    // The sample table and the sizes agree: one sample of the whole buffer.
    EXPECT_EQ(w.mux.GetVideoTrackMux().fSampleCount, 1u);
    // The sample count and the size table are separate records. If the second picture raised one
    // but not the other, players would read the samples after it at wrong places.
    EXPECT_EQ(w.mux.GetVideoTrackMux().fTables.fSampleSizes.size(), 1u);
    EXPECT_EQ(w.mux.GetMdatPayload(), both.size());
    w.Finish();
}

TEST(MP4Writer, PicturesOnTheirFractionalFrameTimesHaveNoCompositionOffset) {
    // 59.94 pictures a second: 1501.5 ticks of 90 kHz a frame. A picture
    // stamped where k frames after the I picture fall has offset 0; the
    // half tick a frame must not be lost before the product is taken.
    const H264StreamInfo info = h264test::BaseRecord();
    VideoOnlyWriter w("mp4ctts", "ctts.m4v");
    ASSERT_TRUE(w.opened);
    constexpr int kPictures = 12;
    for (int k = 0; k < kPictures; ++k) {
        h264test::SliceFields slice;
        slice.nalType = k == 0 ? 5 : 1;
        slice.sliceType = k == 0 ? 7 : 6;  // I, then B
        slice.frameNum = static_cast<uint32_t>(k);
        slice.pocLsb = static_cast<uint32_t>(2 * k);
        const auto bytes = h264test::Concat({h264test::SpsNal(info), h264test::PpsNal(info), h264test::SliceNal(info, slice)});
        // The product is cut to whole ticks, then turned into microseconds by 100 / 9. Picture 11
        // falls on 16516.5 ticks and is stamped from 16516; with the half tick lost beforehand it
        // would be 11 * 1501 = 16511, five ticks off, and the offset would no longer be 0.
        const int64_t time = static_cast<int64_t>(k * 1501.5) * 100 / 9;
        const KTAVDuration at(time);
        ASSERT_TRUE(w.mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(bytes, time, 0), &at).Succeeded()) << k;
    }
    const auto bytes = w.Finish();
    const char* type = "ctts";
    const auto at = std::search(bytes.begin(), bytes.end(), type, type + 4);
    // From the type on there are version and flags at 4, the number of runs at 8, and the first
    // run's length at 12 and offset at 16, so 20 bytes are needed. A search without a hit returns
    // the end, leaves a distance of 0 and fails here.
    ASSERT_GE(bytes.end() - at, 20);
    // One run of all pictures at offset 0.
    EXPECT_EQ(CQtAtom::ReadUInt32(&*at + 8), 1u);
    EXPECT_EQ(CQtAtom::ReadUInt32(&*at + 12), static_cast<uint32_t>(kPictures));
    EXPECT_EQ(CQtAtom::ReadUInt32(&*at + 16), 0u);
}

// The 32-bit time scale after an atom's version, flags and two dates.
uint32_t TimeScaleOf(const std::vector<uint8_t>& file, const char* atom) {
    const auto at = std::search(file.begin(), file.end(), atom, atom + 4);
    // This also catches an atom that was not found, as the distance is then 0. The 0 returned
    // fails the caller's check for a positive time scale.
    if (file.end() - at < 20) return 0;
    return CQtAtom::ReadUInt32(&*at + 16);
}

TEST(MP4Writer, StreamTimingBeyondAnyRateKeepsAPositiveTimeScale) {
    // One tick in the largest time scale claims billions of pictures a
    // second; the track's time scale stops at what 32 bits hold.
    H264StreamInfo info = h264test::BaseRecord();
    info.sps.vui.num_units_in_tick = 1;
    // With one unit per tick this is the highest rate the two fields can state within a signed
    // 32-bit number. A time scale multiplied up from it would overflow.
    info.sps.vui.time_scale = std::numeric_limits<int32_t>::max();
    VideoOnlyWriter w("mp4rate", "rate.m4v");
    ASSERT_TRUE(w.opened);
    for (int i = 0; i < 3; ++i) {
        h264test::SliceFields slice;
        slice.nalType = i == 0 ? 5 : 1;
        slice.frameNum = static_cast<uint32_t>(i);
        slice.pocLsb = static_cast<uint32_t>(2 * i);
        const auto bytes = h264test::Concat({h264test::SpsNal(info), h264test::PpsNal(info), h264test::SliceNal(info, slice)});
        const KTAVDuration at(i * 1000);
        ASSERT_TRUE(w.mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(bytes, i * 1000, 0), &at).Succeeded()) << i;
    }
    const auto bytes = w.Finish();
    const uint32_t track = TimeScaleOf(bytes, "mdhd");
    EXPECT_GT(track, 0u);
    // The bound is the signed maximum, so a reader that takes the field as a signed number also
    // gets a positive value.
    EXPECT_LE(track, static_cast<uint32_t>(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(TimeScaleOf(bytes, "mvhd"), track);
}

TEST(MP4Writer, SliceHeaderWithoutAnEndingCodeStartsNoPicture) {
    // 32 zero bits where the first macroblock's number should be: no code is
    // that long, so the slice belongs to the picture before it.
    const H264StreamInfo info = h264test::BaseRecord();
    VideoOnlyWriter w("mp4slice", "slice.m4v");
    ASSERT_TRUE(w.opened);
    h264test::SliceFields slice;
    slice.nalType = 5;
    // 0x41 is a slice of type 1, not an IDR picture. If the unreadable number were taken as 0, the
    // slice would look like the first of a new picture and the buffer would count as two.
    const std::vector<uint8_t> damaged = {0, 0, 0, 1, 0x41, 0, 0, 0, 0, 0x80};
    const auto bytes = h264test::Concat({h264test::SpsNal(info), h264test::PpsNal(info), h264test::SliceNal(info, slice), damaged});
    const KTAVDuration at(0);
    ASSERT_TRUE(w.mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(bytes, 0, 0), &at).Succeeded());
    const auto written = w.Finish();
    const auto stsz = std::search(written.begin(), written.end(), "stsz", "stsz" + 4);
    ASSERT_GE(written.end() - stsz, 16);
    // 'stsz' holds version and flags at 4, the common sample size at 8 and the sample count at 12.
    // One sample means the damaged slice stayed with the IDR picture.
    EXPECT_EQ(CQtAtom::ReadUInt32(&*stsz + 12), 1u);
}

TEST(MP4Writer, VideoCodecFromFourCharacters) {
    KTAVMultiplexerMP4 mux;
    EXPECT_EQ(mux.GetVideoCodecText(), "H264");
    mux.SetVideoCodec(std::string("HEVC"));
    // The first character lies in the lowest byte: H is 0x48, E 0x45, V 0x56 and C 0x43. A text
    // that is not four characters long, such as HEV, resets the code to 0, and 0 reads back as
    // four spaces.
    EXPECT_EQ(mux.GetVideoCodec(), 0x43564548u);
    mux.SetVideoCodec(std::string("HEV"));
    EXPECT_EQ(mux.GetVideoCodec(), 0u);
    EXPECT_EQ(mux.GetVideoCodecText(), "    ");
}

TEST(MP4Writer, NormalizeStartCodesGivesEveryUnitFourBytes) {
    const uint8_t in[] = {0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88};
    uint8_t out[32];
    uint32_t capacity = sizeof(out);
    // capacity goes in as the room in out and comes back as the bytes written. Two of the three
    // start codes are a byte short, so 16 bytes of input become 18; the one that already has four
    // bytes is left as it is.
    ASSERT_TRUE(KTAVMultiplexerMP4::NormalizeStartCodes(in, sizeof(in), out, capacity));
    const uint8_t expected[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 0x88};
    ASSERT_EQ(capacity, sizeof(expected));
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof(expected)));
    capacity = 4;
    EXPECT_FALSE(KTAVMultiplexerMP4::NormalizeStartCodes(in, sizeof(in), out, capacity));
    EXPECT_FALSE(KTAVMultiplexerMP4::NormalizeStartCodes(nullptr, 4, out, capacity));
}

TEST(MP4Writer, CodecNamesOfTheExportLog) {
    EXPECT_STREQ(KTAVMultiplexerMP4::GetVideoCodecName(KTAVMakeFourCC("YUY2")), "YUV2");
    EXPECT_STREQ(KTAVMultiplexerMP4::GetVideoCodecName(KTAVMakeFourCC("RGB6")), "RGBA64");
    // 0 is the code SetVideoCodec leaves after a text of the wrong length, and it is named
    // differently from a code that is merely unknown.
    EXPECT_STREQ(KTAVMultiplexerMP4::GetVideoCodecName(0), "[INVALID]");
    EXPECT_STREQ(KTAVMultiplexerMP4::GetVideoCodecName(KTAVMakeFourCC("XXXX")), "[UNDEFINED]");
    EXPECT_STREQ(KTAVMultiplexerMP4::GetAudioCodecName(255), "AAC");
    EXPECT_STREQ(KTAVMultiplexerMP4::GetAudioCodecName(146), "AC3");
    EXPECT_STREQ(KTAVMultiplexerMP4::GetAudioCodecName(7), "[UNDEFINED]");
}

// The recording's log while one file is written.
class MP4WriterLog : public RecordingLogTest {
protected:
    MP4WriterLog() : RecordingLogTest("mp4log") {}
};

TEST_F(MP4WriterLog, HeaderFormatChangeAndSummary) {
    CTestMP4Writer::Recording r;
    r.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    r.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    CTestMP4Writer::WriteRecording(mFolder.Path("rec.mp4"), r);
    const std::string log = Log();
    // The lines are searched as exact text, so the padding before the colons is part of what is
    // checked. 50000 ticks a second give 1000 ticks for a picture of 20 ms.
    for (const char* line : {" Velmora Lumicap - MP4 Export", "   Target file                 : rec.mp4",
                             "   VideoCodec                  : H264", "   AudioCodec                  : AAC",
                             "   AudioOnly                   : 0", " MP4 SUMMARY",
                             "   Time Scale Movie    : 50000 ticks/sec", "   Time Scale Audio    : 48000 ticks/sec",
                             "VIDEO: FORMAT CHANGE -> AVC 1280x"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    size_t changes = 0;
    for (size_t at = log.find("VIDEO: FORMAT CHANGE"); at != std::string::npos; at = log.find("VIDEO: FORMAT CHANGE", at + 1))
        ++changes;
    // The format is logged when it changes and not for every picture, so a stream of one format
    // gives one line.
    EXPECT_EQ(changes, 1u);
}

TEST_F(MP4WriterLog, VideoOnlyLeavesTheAudioLinesOut) {
    CTestMP4Writer::Recording r;
    r.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    r.trackSelection = 2;
    CTestMP4Writer::WriteRecording(mFolder.Path("rec.m4v"), r);
    const std::string log = Log();
    EXPECT_NE(log.find("   VideoOnly                   : 1"), std::string::npos);
    EXPECT_NE(log.find("   Dropped             :"), std::string::npos);
    // The labels are searched without their padding, so a line in another layout would be found as
    // well.
    for (const char* absent : {"AudioCodec", "Time Scale Audio", "AAC Bitrate", "Audio duration", "Counted frames audio"}) {
        EXPECT_EQ(log.find(absent), std::string::npos) << absent;
    }
}

TEST_F(MP4WriterLog, AudioShortOfVideoIsAnError) {
    CTestMP4Writer::Recording r;
    r.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    r.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    r.repeat = 10;
    // 0.3 s of audio at 48 kHz: 15 frames of 21.333 ms.
    r.audioDropped = 0;
    const auto frames = CTestMP4Writer::AudioFrames(r.audio);
    const auto video = CTestMP4Writer::VideoUnits(r.video, false);
    const int64_t videoLength = static_cast<int64_t>(video.units.size()) * 10 * video.frameDuration;
    const int64_t audioLength = static_cast<int64_t>(frames.units.size()) * 10 * frames.frameDuration;
    const int64_t surplus = audioLength - videoLength;
    // Enough frames are dropped to use up the surplus of audio and 0.3 s more. With no surplus,
    // 300000 / 21333 is 14, and the added one makes 15 frames or 319995 µs, so rounding down
    // cannot leave the gap under 0.3 s. The sum must not be negative, as it is cast to an unsigned
    // count.
    r.audioDropped = static_cast<size_t>((surplus + 300000) / frames.frameDuration + 1);
    CTestMP4Writer::WriteRecording(mFolder.Path("short.mp4"), r);
    const std::string log = Log();
    const size_t line = log.find("Counted frames audio");
    ASSERT_NE(line, std::string::npos) << log;
    // The single line is cut out so that an ERR elsewhere in the log cannot satisfy the check. If
    // no line break comes before it, rfind gives npos, and adding 1 wraps to 0, the start of the
    // log.
    const size_t begin = log.rfind('\n', line) + 1;
    const std::string text = log.substr(begin, log.find('\n', line) - begin);
    EXPECT_NE(text.find("ERR"), std::string::npos) << text;
    EXPECT_NE(text.find("audio missing"), std::string::npos) << text;
}

TEST_F(MP4WriterLog, RecordingWithoutAudioIsFinishedAsVideoOnly) {
    const std::string path = mFolder.Path("noaudio.mp4");
    CTestMP4Writer::Recording r;
    r.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    // Both tracks are asked for but no audio arrives. The finished file must list the video stream
    // alone, without an empty audio track that would draw a warning from ffprobe.
    r.trackSelection = 1;
    const auto w = CTestMP4Writer::WriteRecording(path, r);
    EXPECT_EQ(Shell("ffprobe -v warning -i '" + path + "'"), "");
    const auto probe = CTestMediaTools::Probe("-show_streams", path);
    ASSERT_EQ(probe["streams"].size(), 1u);
    EXPECT_EQ(std::stoll(probe["streams"][0]["nb_frames"].get<std::string>()), static_cast<int64_t>(w.videoFrames));
    const std::string log = Log();
    EXPECT_NE(log.find("ERR"), std::string::npos);
    EXPECT_NE(log.find("finished as video only"), std::string::npos) << log;
}

// A writer that can skip payload by seeking, so the 4 GiB boundary of the
// 'mdat' header is reached with a sparse file.
class SkippingWriter : public KTAVMultiplexerMP4 {
public:
    void SkipPayload(uint64_t bytes) {
        // A chunk is one unbroken run of bytes with a single offset. Both are closed before the
        // jump, so samples written after it would start a chunk at the new position instead of
        // being counted from the old one.
        mVideoTrack.CloseChunk();
        mAudioTrack.CloseChunk();
        // Position and payload move by the same amount, which keeps the write position at media
        // start plus payload while the ring has not turned. The seek then moves the file itself,
        // so what is written next lands behind the gap.
        mWritePosition += bytes;
        mMdatPayload += bytes;
        mFile.lock()->Seek(static_cast<int64_t>(mWritePosition), 0);
    }
};

struct Boundary {
    uint64_t payload;
    bool large;
};

class MP4WriterLargeMdat : public ::testing::TestWithParam<Boundary> {};

TEST_P(MP4WriterLargeMdat, HeaderFormFollowsThePayload) {
    CTestTemporaryFolder folder("mp4large");
    const std::string path = folder.Path("large.m4v");
    const auto video = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_720p50_baseline.264"), false);
    auto file = std::make_shared<KTAVFile>();
    file->Open(path, true);
    SkippingWriter mux;
    mux.SetTrackSelection(2);
    ASSERT_TRUE(mux.Open(file, path, KTAVTimeshiftSettings()).Succeeded());
    for (size_t i = 0; i < video.units.size(); ++i) {
        const KTAVDuration t(static_cast<int64_t>(i) * video.frameDuration);
        ASSERT_TRUE(mux.WriteVideoBuffer(CTestMP4Writer::MakeBuffer(video.units[i], t.GetMicroseconds(), 0), &t).Succeeded());
    }
    const uint64_t total = mux.GetMdatPayload();
    // The subtraction below is unsigned, so the real pictures must take less than the payload
    // aimed at, or the skip would wrap to a huge number.
    ASSERT_LT(total, GetParam().payload);
    mux.SkipPayload(GetParam().payload - total);
    mux.Close("");
    file->Close();

    KTAVFile check;
    ASSERT_TRUE(check.Open(path, false).Succeeded());
    uint8_t header[16];
    // A video-only file has 28 bytes of 'ftyp', so the 16 reserved bytes start at 28. Both header
    // forms fill them exactly, and the media starts at 44 either way, which keeps the chunk
    // offsets valid.
    ASSERT_TRUE(check.ReadAt(28, header, 16, false).Succeeded());
    if (GetParam().large) {
        // A size of 1 says that the real size follows the type as 64 bits. It counts the whole
        // 16-byte header, while the short form below counts eight bytes for 'mdat' and leaves
        // 'wide' outside.
        EXPECT_EQ(CQtAtom::ReadUInt32(header), 1u);
        EXPECT_EQ(std::string(header + 4, header + 8), "mdat");
        EXPECT_EQ(CQtAtom::ReadUInt64(header + 8), GetParam().payload + 16);
    } else {
        EXPECT_EQ(std::string(header + 4, header + 8), "wide");
        EXPECT_EQ(CQtAtom::ReadUInt32(header + 8), static_cast<uint32_t>(GetParam().payload + 8));
        EXPECT_EQ(std::string(header + 12, header + 16), "mdat");
    }
    check.Close();
    // ffprobe finds the pictures where they were written.
    const auto packets = CTestMediaTools::Probe("-show_packets -select_streams v", path);
    EXPECT_EQ(packets["packets"].size(), video.units.size());
    EXPECT_EQ(Shell("ffprobe -v warning -i '" + path + "'"), "");
}

// The short form stores payload + 8 in 32 bits. 4294967287 + 8 is 4294967295, the largest value
// that fits; one byte more gives 4294967296 and needs the 64-bit form.
INSTANTIATE_TEST_SUITE_P(Boundaries, MP4WriterLargeMdat,
                         ::testing::Values(Boundary{4294967287ull, false}, Boundary{4294967288ull, true}));

}  // namespace
