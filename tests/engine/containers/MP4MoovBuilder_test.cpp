// The 'moov' tree of a recording: its layout, the room reserved behind every
// table, the sample entries and the user data.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/MP4Helper.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

using KTAV_MP4::MP4Helper;
using KTAV_MP4::MP4TrackDescription;

namespace {

// The parser's result is not checked here. A fixture that failed to parse would show in the
// picture size the first test compares.
H264StreamInfo FixtureH264(const char* name) {
    Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(name));
    H264StreamInfo info;
    H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), info);
    return info;
}

// No stream is parsed, so the header has to be marked valid by hand.
AdtsHeader Adts48k() {
    AdtsHeader h(48000, 2, true);
    h.fValid = 1;
    return h;
}

// A default description stands for a track that is not there. The atoms are looked up by pointers
// into the returned bytes, so a test must keep that vector alive and unchanged in size while it
// uses them.
Bytes BuildMoov(const MP4TrackDescription& video, const MP4TrackDescription& audio, int64_t offset) {
    CQtAtom moov("moov");
    EXPECT_TRUE(MP4Helper::BuildMoovAtom(moov, video, audio, offset).Succeeded());
    return Serialized(moov);
}

// The payload sizes of the 'free' atoms in an 'stbl', in order.
std::vector<uint64_t> FreePayloads(uint8_t* stbl) {
    std::vector<uint64_t> sizes;
    // `GetChildAtom` returns null behind the last child, which ends the loop.
    for (int i = 0; uint8_t* child = MP4Helper::GetChildAtom(stbl, i); ++i) {
        if (MP4Helper::GetAtomType(child) == CQtAtom::MakeType("free", false)) {
            // The atom size includes its header of 8 bytes; what remains is the room itself.
            sizes.push_back(MP4Helper::GetAtomSize(child) - 8);
        }
    }
    return sizes;
}

// In a version 0 'mvhd' of 108 bytes the next track ID is the last field, so it starts at 104,
// counted from the atom header.
uint32_t NextTrackId(uint8_t* moov) { return CQtAtom::ReadUInt32(MP4Helper::FindChildAtom(moov, "mvhd") + 104); }

}  // namespace

TEST(MP4MoovBuilder, VideoOnlyReservesRoomPerExpectedSample) {
    H264StreamInfo h264 = FixtureH264("h264_720p50_baseline.264");
    MP4TrackDescription video(0, 60000, 60000, &h264, nullptr, 60.0, nullptr);
    Bytes moov = BuildMoov(video, MP4TrackDescription(), 1000);
    uint8_t* trak = MP4Helper::FindTrakAtom(moov.data(), true);
    ASSERT_NE(trak, nullptr);
    EXPECT_EQ(MP4Helper::FindTrakAtom(moov.data(), false), nullptr);
    EXPECT_EQ(MP4Helper::FindChildAtom(trak, "tref"), nullptr);
    uint8_t* stbl = MP4Helper::FindStblAtom(trak);
    // All sizes follow from room for 3721 entries: 4 × 3721 + 1024 = 15908, 12 × 3721 = 44652 and
    // 4 × 3721 = 14884. The audio track below has neither a 15908-like entry nor an 'stss'.
    EXPECT_EQ(FreePayloads(stbl), (std::vector<uint64_t>{1024, 15908, 44652, 14884, 14884}));
    EXPECT_NE(MP4Helper::FindChildAtom(stbl, "stco"), nullptr);
    EXPECT_EQ(NextTrackId(moov.data()), 2u);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(MP4Helper::GetVideoSize(moov.data(), w, h).Succeeded());
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    double seconds = 0;
    EXPECT_TRUE(MP4Helper::GetMovieDuration(moov.data(), seconds).Succeeded());
    EXPECT_DOUBLE_EQ(seconds, 60.0);
    // A movie time scale of 0 gives no duration, not an endless one.
    Bytes noScale = moov;
    // Offset 20 is the time scale of a version 0 'mvhd': 8 bytes of header, 4 of version and flags
    // and two times of 4 bytes each.
    CQtAtom::WriteUInt32(MP4Helper::FindChildAtom(noScale.data(), "mvhd") + 20, 0);
    EXPECT_EQ(MP4Helper::GetMovieDuration(noScale.data(), seconds).GetCode(), KTAVResult::ErrUnknown);
    // Small pictures without a colour description get (6, 1, 6) only up to
    // 720 × 576; this one is larger.
    uint8_t* colr = MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(
        MP4Helper::FindChildAtom(stbl, "stsd"), "avc1"), "colr");
    ASSERT_NE(colr, nullptr);
}

TEST(MP4MoovBuilder, AudioOnlyAndBothTracks) {
    AdtsHeader adts = Adts48k();
    // Ten seconds at 48000 Hz in AAC frames of 1024 samples are 468.75 frames, cut down to the 468
    // used in the sum below.
    MP4TrackDescription audio(0, 60000, 48000, nullptr, nullptr, 10.0, &adts);
    Bytes moov = BuildMoov(MP4TrackDescription(), audio, 1000);
    uint8_t* trak = MP4Helper::FindTrakAtom(moov.data(), false);
    ASSERT_NE(trak, nullptr);
    uint8_t* stbl = MP4Helper::FindStblAtom(trak);
    // R = 468 + 0 + 120 = 588; no 'stss'.
    EXPECT_EQ(FreePayloads(stbl), (std::vector<uint64_t>{1024, 588 * 12, 588 * 4, 588 * 4}));
    EXPECT_EQ(MP4Helper::FindChildAtom(stbl, "stss"), nullptr);
    EXPECT_EQ(MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(trak, "mdia"), "minf"),
                                       "vmhd"),
              nullptr);
    // The next ID is 3 even with the audio track alone, the same as with both tracks, so it cannot
    // be used to count the tracks.
    EXPECT_EQ(NextTrackId(moov.data()), 3u);

    H264StreamInfo h264 = FixtureH264("h264_720p50_baseline.264");
    MP4TrackDescription video(0, 60000, 60000, &h264, nullptr, 10.0, nullptr);
    // This offset is 2^32, one more than 32 bits can hold, so both tracks need the 64-bit table
    // 'co64' in place of 'stco'.
    Bytes both = BuildMoov(video, audio, int64_t{4294967296});
    for (bool isVideo : {true, false}) {
        uint8_t* t = MP4Helper::FindTrakAtom(both.data(), isVideo);
        uint8_t* sync = MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(t, "tref"), "sync");
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(CQtAtom::ReadUInt32(sync + 8), isVideo ? 1u : 2u);
        EXPECT_NE(MP4Helper::FindChildAtom(MP4Helper::FindStblAtom(t), "co64"), nullptr);
    }
    EXPECT_EQ(NextTrackId(both.data()), 3u);
}

TEST(MP4MoovBuilder, NoValidDescription) {
    CQtAtom moov("moov");
    // With neither track described there is nothing to build, and the call fails instead of giving
    // an empty 'moov'.
    EXPECT_EQ(MP4Helper::BuildMoovAtom(moov, MP4TrackDescription(), MP4TrackDescription(), 0).GetCode(),
              KTAVResult::ErrNotInitialized);
}

TEST(MP4MoovBuilder, SampleEntryAspectAndColour) {
    struct Case {
        // A value of 0 means that no aspect is known and no 'pasp' is written. The ratio appears
        // turned round in the atom: 11/12 is stored as h = 12 and v = 11.
        double sampleAspect;
        int32_t width, height;
        bool pasp;
        uint32_t h, v;
        uint16_t primaries, matrix;
    };
    const Case cases[] = {
        {11.0 / 12.0, 720, 480, true, 12, 11, 6, 6},
        {0, 720, 480, false, 0, 0, 6, 6},
        {0, 1280, 720, false, 0, 0, 1, 1},
    };
    H264StreamInfo base = FixtureH264("h264_720p50_baseline.264");
    // Without this the colour description of the fixture could be used. With the flag cleared the
    // picture size decides: 720 × 480 gets 6 and 6, 1280 × 720 gets 1 and 1.
    base.sps.vui_parameters_present_flag = 0;
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no aspect or size carries over.
        H264StreamInfo info = base;
        info.sampleAspect = c.sampleAspect;
        info.width = c.width;
        info.height = c.height;
        CQtAtom trak("trak");
        ASSERT_TRUE(
            MP4Helper::BuildTrakAtom(trak, MP4TrackDescription(0, 60000, 60000, &info, nullptr, 1, nullptr), false, 0)
                .Succeeded());
        Bytes bytes = Serialized(trak);
        uint8_t* avc1 = MP4Helper::FindChildAtom(
            MP4Helper::FindChildAtom(MP4Helper::FindStblAtom(bytes.data()), "stsd"), "avc1");
        ASSERT_NE(avc1, nullptr);
        uint8_t* pasp = MP4Helper::FindChildAtom(avc1, "pasp");
        EXPECT_EQ(pasp != nullptr, c.pasp);
        if (pasp) {
            EXPECT_EQ(CQtAtom::ReadUInt32(pasp + 8), c.h);
            EXPECT_EQ(CQtAtom::ReadUInt32(pasp + 12), c.v);
        }
        uint8_t* colr = MP4Helper::FindChildAtom(avc1, "colr");
        ASSERT_NE(colr, nullptr);
        // Behind the 8 bytes of header and the 4 of the colour type come three 16-bit values:
        // primaries at 12, transfer at 14 and matrix at 16.
        EXPECT_EQ(CQtAtom::ReadUInt16(colr + 12), c.primaries);
        EXPECT_EQ(CQtAtom::ReadUInt16(colr + 16), c.matrix);
    }
}

TEST(MP4MoovBuilder, UserDataAndCoverImage) {
    CTestTemporaryFolder folder("mp4-udta");
    // The upper-case extension is deliberate input: it has to be recognised as JPEG just like a
    // lower-case one.
    const std::string jpeg = folder.Path("cover.JPEG");
    CTestMediaTools::WriteFile(jpeg, Hex("FF D8 FF E0 01 02 03"));
    CTestMediaTools::WriteFile(folder.Path("cover.gif"), Hex("47 49 46"));
    MP4UserData data;
    EXPECT_EQ(MP4Helper::ReadCoverImage(data, folder.Path("cover.gif")).GetCode(), KTAVResult::ErrInvalidFormat);
    // A missing picture is no failure but has its own success code, so callers who need the
    // picture must compare the code and not just test for success.
    EXPECT_EQ(MP4Helper::ReadCoverImage(data, folder.Path("none.png")).GetCode(), KTAVResult::OkFileNotFound);
    // An empty image is read whole: nothing for a 'covr' to hold.
    const std::string empty = folder.Path("empty.png");
    CTestMediaTools::WriteFile(empty, Bytes());
    MP4UserData nothing;
    EXPECT_EQ(MP4Helper::ReadCoverImage(nothing, empty).GetCode(), KTAVResult::Ok);
    // The file has no bytes to look at, so the type 1 for PNG can only come from its name.
    EXPECT_EQ(nothing.fCoverImageType, 1);
    EXPECT_EQ(nothing.fCoverImageSize, 0);
    EXPECT_TRUE(nothing.fOwnsCoverImage);
    CUdtaAtom plain;
    ASSERT_TRUE(MP4Helper::BuildUdtaAtom(&plain, empty, 0).Succeeded());
    Bytes plainBytes = Serialized(plain);
    EXPECT_EQ(MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(plainBytes.data(), "meta"), "ilst"),
                                       "covr"),
              nullptr);

    CUdtaAtom udta;
    ASSERT_TRUE(MP4Helper::BuildUdtaAtom(&udta, jpeg, 0).Succeeded());
    Bytes bytes = Serialized(udta);
    uint8_t* meta = MP4Helper::FindChildAtom(bytes.data(), "meta");
    ASSERT_NE(meta, nullptr);
    // With 0 as the last argument no 'free' is added to 'meta', so such a file has no spare room
    // for a longer record.
    EXPECT_EQ(MP4Helper::FindChildAtom(meta, "free"), nullptr);
    MP4UserData read;
    ASSERT_EQ(MP4Helper::ReadUdtaAtom(bytes.data(), read, true, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read.fCoverImageType, 2);
    // Stops the test if the size is wrong, because the next check reads the first byte of the
    // buffer.
    ASSERT_EQ(read.fCoverImageSize, 7);
    EXPECT_EQ(read.fCoverImageData[0], 0xFF);
    // The image buffer that the read filled in comes from the C heap and is released here by the
    // test, after its last use.
    std::free(read.fCoverImageData);
    // `rfind` with position 0 can match at the very start only, so this checks how the text
    // begins. The last character is checked as well, to catch a text that was cut off.
    EXPECT_EQ(read.fCustomText.rfind("{ \"comment\": \"Created with ", 0), 0u);
    EXPECT_EQ(read.fCustomText.back(), '}');
}
