// Reading MP4 files back: files of this system's writer and ffmpeg's, sample
// by sample against ffprobe's packets and the fixtures' access units.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/manager/KTAVManager.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

// Media buffers come from the engine's RAM pool.
void EnsurePool() {
    // Creating the pool only when there is none lets every test call this, in whatever order the
    // tests run in the shared process.
    KTAVManager* manager = KTAVManager::GetInstance();
    if (!manager->GetMemoryPoolRAM()) manager->CreateMemoryPoolRAM();
}

// Copies the bytes out while the read lock is held, so the result stays valid after the caller
// reuses the buffer for the next sample. The length is the buffer's data size, not the size of the
// RAM block behind it.
Bytes BytesOf(const KTAVMediaBufferPtr& buffer) {
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(buffer, &ram);
    const uint8_t* data = ram->GetData();
    return Bytes(data, data + buffer->GetDataSize());
}

// `stream` is an ffprobe selector such as "v" or "a". ffprobe's JSON gives packet sizes as
// strings, hence the conversion.
std::vector<int64_t> PacketSizes(const std::string& path, const char* stream) {
    std::vector<int64_t> sizes;
    const auto probe = CTestMediaTools::Probe(std::string("-show_packets -select_streams ") + stream, path);
    for (const auto& p : probe["packets"]) sizes.push_back(std::stoll(p["size"].get<std::string>()));
    return sizes;
}

// The two end results hold the first unsuccessful read of each track, so a test can tell a track
// that ran out from one that was never there.
struct Read {
    std::vector<Bytes> video;
    std::vector<Bytes> audio;
    KTAVResult videoEnd{KTAVResult::Ok};
    KTAVResult audioEnd{KTAVResult::Ok};
};

// Starts at the demultiplexer's current position, not at the beginning: samples a test has already
// read are missing from the result. Each loop stops at the first result that is not a success and
// keeps it.
Read ReadAll(KTAVDemultiplexerMP4& demux) {
    Read r;
    EnsurePool();
    KTAVMediaBufferPtr buffer;
    while ((r.videoEnd = demux.ReadVideo(buffer)).Succeeded()) r.video.push_back(BytesOf(buffer));
    while ((r.audioEnd = demux.ReadAudio(buffer)).Succeeded()) r.audio.push_back(BytesOf(buffer));
    return r;
}

// `header` is the number of bytes each sample gains over its packet in the file: with 7, a packet
// of 200 bytes must come back as 207.
void ExpectSizesMatch(const std::vector<Bytes>& samples, const std::vector<int64_t>& packets, size_t header) {
    // Equal counts keep packets[i] in range below. A failure here leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(samples.size(), packets.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(static_cast<int64_t>(samples[i].size()), packets[i] + static_cast<int64_t>(header)) << i;
    }
}

// Joins the frames with nothing between them, so this passes only if each one carries its own
// framing (start codes or ADTS headers). An empty result means the decoder reported no error.
std::string Decode(const std::string& path, const std::vector<Bytes>& frames, const char* format) {
    Bytes all;
    for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
    CTestMediaTools::WriteFile(path, all);
    return CTestMediaTools::DecodeErrors(path, format);
}

// A null `video` or `audio` means the recording has no such track. `trackSelection` has to agree
// with that: the instances below use 1 for both tracks, 2 for video only and 3 for audio only.
struct OurFile {
    const char* name;
    const char* video;
    bool hevc;
    const char* audio;
    int32_t trackSelection;
};

// GoogleTest finds this by argument lookup and prints the name for a failing parameter instead of
// the struct's raw bytes.
void PrintTo(const OurFile& f, std::ostream* os) { *os << f.name; }

class DemuxOurFiles : public ::testing::TestWithParam<OurFile> {
protected:
    CTestTemporaryFolder mFolder{"mp4demux"};
};

// A round trip: the test's writer records the fixtures, the demultiplexer reads the file, and the
// samples are checked against both the writer's own access units and ffprobe's view of the same
// file.
TEST_P(DemuxOurFiles, GivesBackWhatTheWriterWrote) {
    const OurFile& f = GetParam();
    const std::string path = mFolder.Path(std::string(f.name) + ".mp4");
    CTestMP4Writer::Recording r;
    r.video = f.video ? CTestMediaTools::FixturePath(f.video) : "";
    r.hevc = f.hevc;
    r.audio = f.audio ? CTestMediaTools::FixturePath(f.audio) : "";
    r.trackSelection = f.trackSelection;
    r.repeat = 3;
    const auto written = CTestMP4Writer::WriteRecording(path, r);

    auto demux = KTAVDemultiplexerMP4::Create();
    { const KTAVResult opened = demux->InitTimeshiftBufferInterface(path);
      ASSERT_TRUE(opened.Succeeded()) << opened.GetCode() << " " << opened.GetMessage(); }
    EXPECT_EQ(demux->HasVideoTrack(), f.video != nullptr);
    EXPECT_EQ(demux->HasAudioTrack(), f.audio != nullptr);
    const Read read = ReadAll(*demux);
    // A track that exists ends with ErrNoData once its samples are used up; asking for a track the
    // file lacks gives ErrUnknown on the first read.
    EXPECT_EQ(read.videoEnd.GetCode(), f.video ? KTAVResult::ErrNoData : KTAVResult::ErrUnknown);
    EXPECT_EQ(read.audioEnd.GetCode(), f.audio ? KTAVResult::ErrNoData : KTAVResult::ErrUnknown);
    // Every access unit comes back as it was handed in (4-byte start codes).
    ASSERT_EQ(read.video.size(), written.videoUnits.size());
    for (size_t i = 0; i < read.video.size(); ++i) EXPECT_EQ(read.video[i], written.videoUnits[i]) << i;
    // Audio is compared by count here, not byte for byte; the packet sizes and the decoding below
    // cover its content.
    EXPECT_EQ(read.audio.size(), written.audioFrames);
    // Video grows by nothing because a 4-byte start code takes the place of a 4-byte length field.
    ExpectSizesMatch(read.video, PacketSizes(path, "v"), 0);
    // MP4 stores bare AAC frames; each comes back with a 7-byte ADTS header in front.
    ExpectSizesMatch(read.audio, PacketSizes(path, "a"), 7);
    if (f.audio) {
        EXPECT_EQ(Decode(mFolder.Path("audio.aac"), read.audio, "aac"), "");
    }
    if (f.video) {
        EXPECT_EQ(demux->GetVideoFormat().mFourCC, KTAVMakeFourCC(f.hevc ? "HEVC" : "H264"));
    }
    demux->DeinitTimeshiftBufferInterface();
    EXPECT_FALSE(demux->IsTimeshiftBufferOpen());
}

// The names serve both as test name suffixes, where GoogleTest allows only letters, digits and
// underscores, and as file names in the temporary folder.
INSTANTIATE_TEST_SUITE_P(Files, DemuxOurFiles,
                         ::testing::Values(OurFile{"av", "h264_720p50_baseline.264", false, "aac_48k_stereo.aac", 1},
                                           OurFile{"hevc", "hevc_1080p5994_main.265", true, "aac_44k1_mono.aac", 1},
                                           OurFile{"video", "h264_1080p5994_high.264", false, nullptr, 2},
                                           OurFile{"audio", nullptr, false, "aac_44k1_mono.aac", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

class DemuxFfmpegFiles : public ::testing::TestWithParam<const char*> {};

// These files were not made by the test's writer, so there are no access units to compare with;
// sizes, start codes and a positive duration are checked instead.
TEST_P(DemuxFfmpegFiles, SamplesMatchFfprobesPackets) {
    const std::string path = CTestMediaTools::FixturePath(GetParam());
    auto demux = KTAVDemultiplexerMP4::Create();
    { const KTAVResult opened = demux->InitTimeshiftBufferInterface(path);
      ASSERT_TRUE(opened.Succeeded()) << opened.GetCode() << " " << opened.GetMessage(); }
    const Read read = ReadAll(*demux);
    ExpectSizesMatch(read.video, PacketSizes(path, "v"), 0);
    if (demux->HasAudioTrack()) ExpectSizesMatch(read.audio, PacketSizes(path, "a"), 7);
    for (const Bytes& sample : read.video) {
        // Must stop the test: the next line builds a range of four bytes, which would run past the
        // end of a shorter sample.
        ASSERT_GE(sample.size(), 4u);
        EXPECT_EQ(Bytes(sample.begin(), sample.begin() + 4), (Bytes{0, 0, 0, 1}));
    }
    EXPECT_GT(demux->GetRecordedDuration().GetMicroseconds(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DemuxFfmpegFiles,
                         ::testing::Values("h264_1080p5994_high.mp4", "h264_576i25_tff.mp4", "h264_720p50_baseline.mp4",
                                           "h264_aac_576i25.mp4", "h264_aac_720p50.mp4", "hevc_1080p5994_main.mp4",
                                           "hevc_1080p5994_main10_pq.mp4", "hevc_360p50_422.mp4",
                                           "hevc_480p2997_window.mp4"));

TEST(Demux, HevcSamplesCarryAnHvcCRecord) {
    EnsurePool();
    const std::string path = CTestMediaTools::FixturePath("hevc_1080p5994_main.mp4");
    auto demux = KTAVDemultiplexerMP4::Create();
    { const KTAVResult opened = demux->InitTimeshiftBufferInterface(path);
      ASSERT_TRUE(opened.Succeeded()) << opened.GetCode() << " " << opened.GetMessage(); }
    // The codec information has to be there right after opening, before any sample is read.
    EXPECT_NE(demux->GetCodecInfo(), nullptr);
    KTAVMediaBufferPtr buffer;
    const KTAVResult read = demux->ReadVideo(buffer);
    ASSERT_TRUE(read.Succeeded()) << read.GetCode();
    // The decoder configuration is reached through the compressed-data class, so the generic
    // buffer pointer has to be cast first.
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetCodecType(), KTAVCompressedData::CodecTypeHEVC);
    ASSERT_NE(data->GetCodecConfigData(), nullptr);
    HEVCStreamInfo loaded;
    // LoadHvcC returns 0 on success. Parsing the record back shows that it is well formed, not
    // merely present.
    EXPECT_EQ(loaded.LoadHvcC(data->GetCodecConfigData(), static_cast<int32_t>(data->GetCodecConfigSize())), 0);
    EXPECT_TRUE(loaded.HasCompleteFormat());
    EXPECT_TRUE(buffer->IsKeyFrame());
}

TEST(Demux, HevcRecordingWithALongDecoderConfigurationIsReadBack) {
    // An encoder's settings in a user-data SEI of 1,500 bytes ahead of the
    // first picture: the stream's decoder configuration record carries it
    // and is longer than 1,024 bytes.
    EnsurePool();
    CTestTemporaryFolder folder("mp4demuxlonghvcc");
    Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("hevc_1080p5994_main.265"));
    // 0 also stands for "not found yet" and keeps the loop running. That works because parameter
    // sets come before the first picture, so its offset cannot be 0.
    size_t firstPicture = 0;
    for (size_t i = 0; i + 4 < stream.size() && firstPicture == 0; ++i) {
        // After the start code 00 00 01, the NAL unit type is in bits 1 to 6 of the next byte, and
        // types below 32 are picture slices. For example 0x26 gives 19, an IDR picture, while 0x40
        // gives 32, a VPS, and is passed over.
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && ((stream[i + 3] >> 1) & 0x3F) < 32) {
            // Steps back over the extra zero of a 4-byte start code, so that the SEI is inserted
            // before the whole start code and does not split it.
            firstPicture = i > 0 && stream[i - 1] == 0 ? i - 1 : i;
        }
    }
    ASSERT_GT(firstPicture, 0u);
    constexpr size_t kPayload = 1500;
    Bytes sei = {0, 0, 0, 1, 0x4E, 0x01, 5};  // prefix SEI, user data unregistered
    size_t left = kPayload;
    // SEI payload sizes are coded as a run of 255s plus a last byte below 255: 1,500 becomes five
    // times 255 (1,275) and then 225.
    for (; left >= 255; left -= 255) sei.push_back(255);
    sei.push_back(static_cast<uint8_t>(left));
    // The first 16 bytes are the UUID this payload type begins with, 0x11, 0x22 and so on up to
    // 0xFF and then 0x10 after the cast; letters follow. No byte is zero, so the payload cannot
    // imitate a start code and needs no emulation prevention bytes.
    for (size_t i = 0; i < kPayload; ++i) sei.push_back(static_cast<uint8_t>(i < 16 ? 0x11 * (i + 1) : 'a' + i % 26));
    // The closing stop bit followed by seven zero bits.
    sei.push_back(0x80);
    stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(firstPicture), sei.begin(), sei.end());
    const std::string video = folder.Path("long-sei.265");
    CTestMediaTools::WriteFile(video, stream);

    const std::string path = folder.Path("long-hvcc.mp4");
    CTestMP4Writer::Recording r;
    r.video = video;
    r.hevc = true;
    r.trackSelection = 2;
    const auto written = CTestMP4Writer::WriteRecording(path, r);
    ASSERT_GT(written.videoFrames, 0u);
    // Another reader decodes it too (the writer's decoding times of reordered
    // pictures draw warnings of their own, which are not decoding errors).
    const std::string errors = CTestMediaTools::DecodeErrors(path, "");
    // Looks only for this word, so that mere warnings in the output do not fail the test.
    EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("could not find codec parameters"), std::string::npos) << errors;

    auto demux = KTAVDemultiplexerMP4::Create();
    const KTAVResult opened = demux->InitTimeshiftBufferInterface(path);
    ASSERT_EQ(opened.GetCode(), KTAVResult::Ok) << opened.GetMessage();
    KTAVMediaBufferPtr buffer;
    ASSERT_TRUE(demux->ReadVideo(buffer).Succeeded());
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
    ASSERT_TRUE(data);
    // Shows that the long SEI really reached the record; without this the test could pass on an
    // ordinary short one.
    EXPECT_GT(data->GetCodecConfigSize(), 1024u);
    HEVCStreamInfo loaded;
    EXPECT_EQ(loaded.LoadHvcC(data->GetCodecConfigData(), static_cast<int32_t>(data->GetCodecConfigSize())), 0);
    EXPECT_TRUE(loaded.HasCompleteFormat());
    const Read read = ReadAll(*demux);
    // The one extra is the sample read above to get at its configuration; ReadAll continues behind
    // it.
    EXPECT_EQ(read.video.size() + 1, written.videoUnits.size());
}

// One demultiplexer goes through all the failures in turn, so a failed open must also leave it fit
// for another attempt.
TEST(Demux, RefusesWhatItCannotRead) {
    CTestTemporaryFolder folder("mp4demuxbad");
    auto demux = KTAVDemultiplexerMP4::Create();
    EXPECT_EQ(demux->InitTimeshiftBufferInterface(folder.Path("missing.mp4")).GetCode(), KTAVResult::ErrCouldNotOpenFile);
    EXPECT_FALSE(demux->IsTimeshiftBufferOpen());
    // An ADTS stream under an .mp4 name: the file opens, but has no MP4 atoms, so the error
    // differs from that of a missing file.
    CTestMediaTools::WriteFile(folder.Path("raw.mp4"),
                               CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("aac_48k_stereo.aac")));
    EXPECT_EQ(demux->InitTimeshiftBufferInterface(folder.Path("raw.mp4")).GetCode(), KTAVResult::ErrUnknown);
    // With nothing open, closing still succeeds and reports that nothing changed.
    EXPECT_EQ(demux->Close().GetCode(), KTAVResult::OkNoDataChanged);
}

// A fixture with some of its atoms changed in place.
std::string Patched(const CTestTemporaryFolder& folder, const char* fixture, const char* name,
                    const std::function<void(Bytes&, const CTestMP4Walker&)>& patch) {
    Bytes bytes = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(fixture));
    // Atoms are looked up in an untouched copy, so the walker still finds them after the patch has
    // renamed or resized them in `bytes`. The patches in these tests only overwrite bytes and keep
    // the file's length, so the offsets fit both copies.
    const Bytes original = bytes;
    patch(bytes, CTestMP4Walker(original));
    const std::string path = folder.Path(name);
    CTestMediaTools::WriteFile(path, bytes);
    return path;
}

// Each case damages the sample tables of one or both tracks. A damaged track must not be reported
// at all, the healthy one must still be read in full, and opening fails only when neither is left.
TEST(Demux, TracksThatCannotBeReadAreLeftOut) {
    EnsurePool();
    CTestTemporaryFolder folder("mp4demuxtracks");
    // The video track first, then the audio track.
    const char* fixture = "h264_aac_720p50.mp4";
    auto hideStbl = [](Bytes& b, const CTestMP4Walker& w, const char* handler) {
        const FoundAtom stbl = w.InTrack(handler, "stbl");
        ASSERT_TRUE(stbl.found());
        // An atom starts with a 4-byte size and a 4-byte type. Only the type changes, so a reader
        // can still step over the atom to the next one.
        std::memcpy(&b[stbl.offset + 4], "xtbl", 4);
    };
    // A chunk-offset table that holds no offset, under a track whose
    // samples all have one size (so that no per-sample table disagrees):
    // with a count of 0, or with a count of 2^32 - 1 and no entries behind
    // it (they become a 'free' atom).
    auto dropChunks = [](Bytes& b, const CTestMP4Walker& w, const char* handler, uint32_t count) {
        const FoundAtom stco = w.InTrack(handler, "stco");
        const FoundAtom stsz = w.InTrack(handler, "stsz");
        const FoundAtom stss = w.InTrack(handler, "stss");
        ASSERT_TRUE(stco.found() && stsz.found());
        // The rewritten table needs 24 bytes: 16 for the shortened atom and 8 for the header of
        // the 'free' atom behind it.
        ASSERT_GE(stco.size, 24u);
        // A nonzero value in this field of 'stsz' gives every sample that size, so the per-sample
        // sizes no longer count.
        CQtAtom::WriteUInt32(&b[stsz.offset + 12], 100);
        if (stss.found()) std::memcpy(&b[stss.offset + 4], "free", 4);
        CQtAtom::WriteUInt32(&b[stco.offset + 12], count);
        if (count != 0) {
            // Splits the atom in two whose sizes add up to the old one: a 40-byte 'stco' becomes
            // 16 bytes plus a 'free' atom of 24. The atoms after it stay where they were.
            CQtAtom::WriteUInt32(&b[stco.offset], 16);
            CQtAtom::WriteUInt32(&b[stco.offset + 16], stco.size - 16);
            std::memcpy(&b[stco.offset + 20], "free", 4);
        }
    };
    // Chunks that all hold no sample.
    auto emptyChunks = [&](Bytes& b, const CTestMP4Walker& w, const char* handler) {
        dropChunks(b, w, handler, 0);
        const FoundAtom stco = w.InTrack(handler, "stco");
        // Brings the first chunk back: with a count of 0, dropChunks leaves the offsets themselves
        // in place.
        CQtAtom::WriteUInt32(&b[stco.offset + 12], 1);
        const FoundAtom stsc = w.InTrack(handler, "stsc");
        ASSERT_TRUE(stsc.found());
        const uint32_t entries = CQtAtom::ReadUInt32(&b[stsc.offset + 12]);
        // Entries of 12 bytes begin at 16, each with first chunk, samples per chunk and
        // description index. The middle field is thus at 20 for the first entry and at 32 for the
        // second.
        for (uint32_t i = 0; i < entries; ++i) CQtAtom::WriteUInt32(&b[stsc.offset + 20 + 12 * i], 0);
    };
    // `audioKept` matters only where opening succeeds; the loop below leaves a refused file before
    // looking at it.
    struct Case {
        const char* name;
        std::function<void(Bytes&, const CTestMP4Walker&)> patch;
        int code;
        bool audioKept;
    };
    // The first case loses both tracks although only the video 'trak' is touched: with a size of
    // 0, nothing tells where the audio track behind it begins.
    const Case cases[] = {
        {"empty-video-trak.mp4",
         [](Bytes& b, const CTestMP4Walker& w) { CQtAtom::WriteUInt32(&b[w.Track("vide").offset], 0); },
         KTAVResult::ErrInvalidFormat, false},
        {"no-stbl-anywhere.mp4",
         [&](Bytes& b, const CTestMP4Walker& w) {
             hideStbl(b, w, "vide");
             hideStbl(b, w, "soun");
         },
         KTAVResult::ErrInvalidFormat, false},
        {"no-video-stbl.mp4", [&](Bytes& b, const CTestMP4Walker& w) { hideStbl(b, w, "vide"); }, KTAVResult::Ok,
         true},
        {"no-video-chunks.mp4", [&](Bytes& b, const CTestMP4Walker& w) { dropChunks(b, w, "vide", 0); },
         KTAVResult::Ok, true},
        {"video-chunk-count-without-entries.mp4",
         [&](Bytes& b, const CTestMP4Walker& w) { dropChunks(b, w, "vide", 0xFFFFFFFF); }, KTAVResult::Ok, true},
        {"video-chunk-without-samples.mp4", [&](Bytes& b, const CTestMP4Walker& w) { emptyChunks(b, w, "vide"); },
         KTAVResult::Ok, true},
        {"no-chunks-anywhere.mp4",
         [&](Bytes& b, const CTestMP4Walker& w) {
             dropChunks(b, w, "vide", 0);
             dropChunks(b, w, "soun", 0xFFFFFFFF);
         },
         KTAVResult::ErrInvalidFormat, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Patched(folder, fixture, c.name, c.patch);
        auto demux = KTAVDemultiplexerMP4::Create();
        const KTAVResult opened = demux->InitTimeshiftBufferInterface(path);
        EXPECT_EQ(opened.GetCode(), c.code) << opened.GetMessage();
        if (!opened.Succeeded()) {
            // The message is checked as well, so that a refusal for some other reason does not
            // pass.
            EXPECT_NE(opened.GetMessage().find("no readable track"), std::string::npos) << opened.GetMessage();
            continue;
        }
        // What is reported can be read.
        EXPECT_FALSE(demux->HasVideoTrack());
        EXPECT_EQ(demux->HasAudioTrack(), c.audioKept);
        const Read read = ReadAll(*demux);
        EXPECT_TRUE(read.video.empty());
        EXPECT_EQ(read.audioEnd.GetCode(), KTAVResult::ErrNoData);
        // Counted in the unpatched fixture, so that the expected number does not depend on how
        // ffprobe copes with the damaged file.
        EXPECT_EQ(read.audio.size(), PacketSizes(CTestMediaTools::FixturePath(fixture), "a").size());
    }
}

TEST(Demux, LongSampleDeltasGiveIncreasingTimes) {
    // A still picture held for hours: deltas of 2^31 and more are valid.
    EnsurePool();
    CTestTemporaryFolder folder("mp4demuxdelta");
    // The smallest delta that turns negative in a signed 32-bit integer, and the largest the field
    // can hold, which would turn into -1.
    for (const uint32_t delta : {0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(delta);
        uint32_t timeScale = 0;
        const std::string path =
            Patched(folder, "hevc_360p50_422.mp4", "long-delta.mp4", [&](Bytes& b, const CTestMP4Walker& w) {
                const FoundAtom stts = w.InTrack("vide", "stts");
                ASSERT_TRUE(stts.found());
                // The run count is at 12, followed by pairs of sample count and delta, so the only
                // delta is at 20. With more runs, the patch would change just the first samples.
                ASSERT_EQ(CQtAtom::ReadUInt32(&b[stts.offset + 12]), 1u);  // one run for all samples
                CQtAtom::WriteUInt32(&b[stts.offset + 20], delta);
                // In a version 0 'mdhd' the time scale follows the 8-byte header, version and
                // flags, and two 4-byte times: 8 + 4 + 4 + 4 = 20.
                timeScale = CQtAtom::ReadUInt32(&b[w.InTrack("vide", "mdhd").offset + 20]);
            });
        // An ASSERT inside the patch leaves only the lambda, so a time scale still at 0 is how its
        // failure stops the test here, ahead of the division below.
        ASSERT_GT(timeScale, 0u);
        auto demux = KTAVDemultiplexerMP4::Create();
        ASSERT_TRUE(demux->InitTimeshiftBufferInterface(path).Succeeded());
        std::vector<int64_t> times;
        KTAVMediaBufferPtr buffer;
        while (demux->ReadVideo(buffer).Succeeded()) times.push_back(buffer->GetTimestamp().GetMicroseconds());
        // The third sample's time is the sum of two deltas, 2^32 or more, which no longer fits in
        // 32 bits.
        ASSERT_GE(times.size(), 3u);
        for (size_t i = 0; i < times.size(); ++i) {
            // With a time scale of 12,800, for instance, a delta of 2^31 puts the second picture
            // at 167,772.16 seconds, over 46 hours. The tolerance of 1 microsecond allows for
            // rounding.
            const double expected = static_cast<double>(delta) * static_cast<double>(i) * 1e6 / timeScale;
            EXPECT_NEAR(static_cast<double>(times[i]), expected, 1.0) << i;
        }
    }
}

TEST(Demux, DumpTrackWritesTheRawStreams) {
    EnsurePool();
    CTestTemporaryFolder folder("mp4dump");
    const std::string path = CTestMediaTools::FixturePath("h264_aac_720p50.mp4");
    auto demux = KTAVDemultiplexerMP4::Create();
    { const KTAVResult opened = demux->InitTimeshiftBufferInterface(path);
      ASSERT_TRUE(opened.Succeeded()) << opened.GetCode() << " " << opened.GetMessage(); }
    // The folder "none" does not exist, and the dump is expected to report that instead of
    // creating it.
    EXPECT_EQ(demux->DumpTrack(demux->GetVideoTrack(), folder.Path("none/v.h264")).GetCode(), KTAVResult::ErrInvalidPath);
    // ErrNoData is the normal outcome: the dump runs until the track has no more samples and
    // returns that last result.
    EXPECT_EQ(demux->DumpTrack(demux->GetVideoTrack(), folder.Path("v.h264")).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(demux->DumpTrack(demux->GetAudioTrack(), folder.Path("a.aac")).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(folder.Path("v.h264"), "h264"), "");
    EXPECT_EQ(CTestMediaTools::DecodeErrors(folder.Path("a.aac"), "aac"), "");
    const auto frames = CTestMediaTools::Probe("-count_frames -show_streams", folder.Path("v.h264"));
    // ffprobe gets this number by decoding the dumped stream, so it shows that all six pictures
    // arrived; the JSON holds it as a string.
    EXPECT_EQ(frames["streams"][0]["nb_read_frames"], "6");
}

}  // namespace
