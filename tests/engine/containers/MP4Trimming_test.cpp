// Trimming inside a 'moov' copy: durations of the cut tracks, the tables
// written into their rooms, and the refusal of tables that outgrow them.

#include <gtest/gtest.h>

#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/containers/CFtypAtom.h"
#include "engine/containers/CMdhdAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "engine/core/KTAVFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

using KTAV_MP4::MP4Helper;
using KTAV_MP4::MP4HelperTrimming;
using KTAV_MP4::MP4TrackDescription;
using KTAV_MP4::MP4TrackMux;

namespace {

// A recording's 'moov' for the tracks, its tables written in.
Bytes Moov(bool video, int32_t sampleRate, double seconds, MP4TrackMux& v, MP4TrackMux& a) {
    // The fixture stream supplies the H.264 parameters that the video track description needs. The
    // sample tables come from `v` and `a`, so those must be filled before this call; an unfilled
    // track gets tables without entries.
    Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("h264_720p50_baseline.264"));
    H264StreamInfo info;
    H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), info);
    AdtsHeader adts(sampleRate, 2, true);
    adts.fValid = 1;
    // A default-constructed description stands for an absent track. Video is switched by the flag
    // and audio by a sample rate above 0, and the same two conditions guard the table writing
    // below.
    MP4TrackDescription vd = video ? MP4TrackDescription(0, 60000, 60000, &info, nullptr, seconds, nullptr)
                                   : MP4TrackDescription();
    MP4TrackDescription ad = sampleRate > 0
                                 ? MP4TrackDescription(0, 60000, static_cast<uint32_t>(sampleRate), nullptr, nullptr,
                                                       seconds, &adts)
                                 : MP4TrackDescription();
    CQtAtom moov("moov");
    EXPECT_TRUE(MP4Helper::BuildMoovAtom(moov, vd, ad, 1 << 20).Succeeded());
    // The tables are written into the serialized bytes and not into the atom object, because
    // TrimTrakAtom works in place on a 'trak' in memory.
    Bytes bytes = Serialized(moov);
    if (video) {
        EXPECT_TRUE(MP4HelperTrimming::TrimTrakAtom(MP4Helper::FindTrakAtom(bytes.data(), true), v).Succeeded());
    }
    if (sampleRate > 0) {
        EXPECT_TRUE(MP4HelperTrimming::TrimTrakAtom(MP4Helper::FindTrakAtom(bytes.data(), false), a).Succeeded());
    }
    return bytes;
}

// Chunks of `perChunk` samples, each starting with a sync sample.
void Fill(MP4TrackMux& track, int kind, uint32_t samples, uint32_t perChunk, int32_t delta, double sampleSeconds) {
    track.SetTrackKind(kind);
    // CloseChunk also runs at sample 0, when no chunk is open yet. That call must add no chunk:
    // 600 samples at 60 per chunk are expected to give exactly ten entries further down.
    for (uint32_t i = 0; i < samples; ++i) {
        if (i % perChunk == 0) {
            track.CloseChunk();
        }
        track.fTables.fSampleSizes.push_back(100);
        // Each offset is the previous one plus the sample size of 100, so the samples lie back to
        // back in the file, as samples of one chunk must.
        track.AddSample(1000 + 100ull * i, 1, KTAVTimestamp(static_cast<int64_t>(i * sampleSeconds * 1e6)));
        if (kind == 1 && i % perChunk == 0) track.AddSyncSample();
    }
    // The loop closes a chunk only when the next one begins, so the last chunk needs its own
    // close.
    track.CloseChunk();
    track.SetSampleDelta(delta);
    // The sample duration is cut to whole microseconds, 16,666 for 1/60 s. Chunk start times
    // therefore run slightly behind the sample timestamps, which are truncated only after
    // multiplying by the index.
    track.ComputeChunkStartTimes(KTAVDuration(static_cast<int64_t>(sampleSeconds * 1e6)));
    track.ResetPosition();
}

uint32_t DurationField(uint8_t* moov, bool video, const char* atom) {
    uint8_t* trak = MP4Helper::FindTrakAtom(moov, video);
    // 'tkhd' is a direct child of the 'trak', while 'mdhd' sits one level deeper in 'mdia'.
    uint8_t* a = std::string(atom) == "tkhd" ? MP4Helper::FindChildAtom(trak, "tkhd")
                                             : MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(trak, "mdia"), "mdhd");
    // These are version 0 layouts with 32-bit times. 'tkhd' has a track ID and a reserved word
    // before its duration, giving 28; 'mdhd' has only the timescale there, giving 24. The first
    // counts in movie units, the second in the track's own units.
    return CQtAtom::ReadUInt32(a + (std::string(atom) == "tkhd" ? 28 : 24));
}

uint32_t MovieDuration(uint8_t* moov) { return CQtAtom::ReadUInt32(MP4Helper::FindChildAtom(moov, "mvhd") + 24); }

}  // namespace

TEST(MP4Trimming, VideoCutAtTenOfThirtySeconds) {
    MP4TrackMux video, audio;
    // 1800 samples at 60 per chunk give 30 chunks of about one second. A delta of 1000 in the
    // 60000 timescale is 1/60 s.
    Fill(video, 1, 1800, 60, 1000, 1.0 / 60);
    Bytes moov = Moov(true, 0, 30, video, audio);
    // The chunk of pictures 601-660 starts at 10 s (60 × 10 whole-microsecond
    // picture durations of 16,666 µs: 9,999,600 µs).
    KTAVDuration cut(9500000), unused;
    ASSERT_TRUE(MP4HelperTrimming::TrimTrackDurationVideo(moov.data(), video, false, cut, unused).Succeeded());
    // The cut is passed in and out. The requested 9.5 s falls inside the chunk that starts at
    // 8,999,640 µs, and the call answers with the start of the following chunk, where a sync
    // sample lies.
    EXPECT_EQ(cut.GetMicroseconds(), 9999600);
    // Both timescales are 60000 here, so one expected value serves all three fields. The tolerance
    // of 1000 is one picture; the 400 µs that the cut falls short of 10 s make up only 24 units.
    EXPECT_NEAR(MovieDuration(moov.data()), 20 * 60000, 1000);
    EXPECT_NEAR(DurationField(moov.data(), true, "tkhd"), 20 * 60000, 1000);
    EXPECT_NEAR(DurationField(moov.data(), true, "mdhd"), 20 * 60000, 1000);
    // The shortened tables sit in their old rooms.
    uint8_t* stbl = MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(moov.data(), true));
    // Ten chunks of 60 samples are gone, 1800 - 600 = 1200.
    EXPECT_EQ(CStszAtom::ReadEntries(MP4Helper::FindChildAtom(stbl, "stsz")).size(), 1200u);
    // A 'stsz' has 20 bytes before its entries, so the shortened table ends at 20 + 4800. A 'free'
    // atom has to begin exactly there, or a reader stepping from atom to atom would land in stale
    // entries.
    EXPECT_EQ(MP4Helper::GetAtomType(MP4Helper::FindChildAtom(stbl, "stsz") + 20 + 1200 * 4),
              CQtAtom::MakeType("free", false));
}

TEST(MP4Trimming, DurationsOnlyKeepsTheTables) {
    MP4TrackMux video, audio;
    Fill(video, 1, 1800, 60, 1000, 1.0 / 60);
    Fill(audio, 2, 1000, 10, 1024, 1024.0 / 48000);
    Bytes moov = Moov(true, 48000, 30, video, audio);
    const Bytes before = moov;
    KTAVDuration cut(1000000), unused;
    ASSERT_TRUE(MP4HelperTrimming::TrimTrackDurationVideo(moov.data(), video, true, cut, unused).Succeeded());
    // The audio call takes the same `cut` after the video call, which in this mode must leave it
    // at 1 s and not move it to a chunk start. The remaining 20,333,333 µs at 48 kHz are
    // 975,999.98 units, which truncate to 975,999.
    ASSERT_TRUE(MP4HelperTrimming::TrimTrackDurationAudio(moov.data(), audio, true, cut, unused, false).Succeeded());
    EXPECT_EQ(video.fTables.fSampleSizes.size(), 1800u);
    EXPECT_EQ(MovieDuration(moov.data()), 30u * 60000);
    // Audio: 1000 frames of 21,333.33 µs less the cut.
    EXPECT_EQ(DurationField(moov.data(), false, "mdhd"), 975999u);
    uint8_t* stbl = MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(moov.data(), true));
    size_t at = static_cast<size_t>(stbl - moov.data());
    // The comparison starts at the 'stbl' header and covers 2000 bytes, so a changed atom size
    // would show as well as a changed entry.
    EXPECT_TRUE(std::equal(before.begin() + static_cast<long>(at), before.begin() + static_cast<long>(at) + 2000,
                           moov.begin() + static_cast<long>(at)));
}

TEST(MP4Trimming, AudioUsesItsOwnRate) {
    // 44.1 kHz: 1000 frames last 23,219,954 µs, not 21,333,333.
    MP4TrackMux video, audio;
    // With one frame per chunk, a cut can land on any frame. Frames count as 23,219 µs here, so
    // frame 43 starts at 998,417 µs, before the requested second, and frame 44 at 1,021,636 µs.
    Fill(audio, 2, 1000, 1, 1024, 1024.0 / 44100);
    Bytes moov = Moov(false, 44100, 23.2, video, audio);
    KTAVDuration cut(1000000), unused;
    ASSERT_TRUE(MP4HelperTrimming::TrimTrackDurationAudio(moov.data(), audio, false, cut, unused, true).Succeeded());
    // The expectation uses the cut as returned, since the call moves it to a later start than the
    // one requested.
    const double remaining = (1000 * 1024.0 / 44100 * 1e6 - cut.GetMicroseconds()) / 1e6;
    // 'mdhd' counts in the track's 44100 units and 'mvhd' in 60000 units, so the same remaining
    // time gives two different numbers. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(DurationField(moov.data(), false, "mdhd"), 44100 * remaining, 2);
    EXPECT_NEAR(MovieDuration(moov.data()), 60000 * remaining, 2);
    EXPECT_GT(cut.GetMicroseconds(), 1000000);
}

TEST(MP4Trimming, TablesThatOutgrowTheirRoomAreNotWritten) {
    MP4TrackMux video, audio;
    Fill(video, 1, 600, 60, 1000, 1.0 / 60);
    Bytes moov = Moov(true, 0, 10, video, audio);
    // Room for 10 s at 60 fps (R = 600 + 0 + 120); 2000 samples do not fit.
    MP4TrackMux grown;
    Fill(grown, 1, 2000, 1, 1000, 1.0 / 60);
    const Bytes before = moov;
    EXPECT_EQ(MP4HelperTrimming::TrimTrakAtom(MP4Helper::FindTrakAtom(moov.data(), true), grown).GetCode(),
              KTAVResult::ErrInsufficientMemory);
    // The refusal must come before the first write. A 'moov' with some tables replaced and others
    // not would describe samples inconsistently.
    EXPECT_EQ(moov, before);
    // A 'trak' without 'stts' writes nothing.
    uint8_t* stts = MP4Helper::FindChildAtom(MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(moov.data(), true)),
                                             "stts");
    // Bytes 4 to 7 of an atom are its type. Changing only those hides the 'stts' from the lookup
    // while its size still leads to the next atom.
    std::memcpy(stts + 4, "xxxx", 4);
    const Bytes renamed = moov;
    EXPECT_EQ(MP4HelperTrimming::TrimTrakAtom(MP4Helper::FindTrakAtom(moov.data(), true), video).GetCode(),
              KTAVResult::ErrUnknown);
    EXPECT_EQ(moov, renamed);
}

TEST(MP4Trimming, ChunkMapIsWrittenOnePerChunkWhereItHasRoom) {
    MP4TrackMux video, audio;
    Fill(video, 1, 600, 60, 1000, 1.0 / 60);
    Bytes moov = Moov(true, 0, 10, video, audio);
    uint8_t* stsc = MP4Helper::FindChildAtom(MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(moov.data(), true)),
                                             "stsc");
    // Ten chunks of 60 samples: ten entries, chunks 1 to 10, no runs merged.
    ASSERT_EQ(CQtAtom::ReadUInt32(stsc + 12), 10u);
    // Entries are 12 bytes from offset 16: first chunk, samples per chunk, description index. The
    // tenth begins at 16 + 9 × 12 = 124.
    EXPECT_EQ(CQtAtom::ReadUInt32(stsc + 16 + 9 * 12), 10u);
    EXPECT_EQ(CQtAtom::ReadUInt32(stsc + 16 + 9 * 12 + 4), 60u);
    // Without a 'free' behind it (another writer's file) the table has only
    // its own bytes, and the map goes in as one run.
    uint8_t* behind = stsc + CQtAtom::ReadUInt32(stsc);
    // Only the type changes, so the atom keeps its size and the walk through the 'stbl' still
    // works.
    std::memcpy(behind + 4, "skip", 4);
    ASSERT_TRUE(MP4HelperTrimming::TrimTrakAtom(MP4Helper::FindTrakAtom(moov.data(), true), video).Succeeded());
    EXPECT_EQ(CQtAtom::ReadUInt32(stsc + 12), 1u);
    // Offset 20 is the samples-per-chunk field of the first entry. One entry is enough, because a
    // run applies to all following chunks until another entry begins.
    EXPECT_EQ(CQtAtom::ReadUInt32(stsc + 20), 60u);
}

TEST(MP4Trimming, AudioWithoutARateTakesTheRecordingsFrameLength) {
    // A 'stts' delta of 0 gives no rate: the frames count as 48 kHz AAC,
    // 1000 of them 21,333,333 µs.
    MP4TrackMux video, audio;
    Fill(audio, 2, 1000, 10, 0, 1024.0 / 48000);
    Bytes moov = Moov(false, 48000, 21.3, video, audio);
    KTAVDuration cut(1000000), unused;
    ASSERT_TRUE(MP4HelperTrimming::TrimTrackDurationAudio(moov.data(), audio, true, cut, unused, true).Succeeded());
    // This is the same figure as for a track with a real delta of 1024 at 48 kHz, which shows that
    // the fallback frame length is not rounded to whole microseconds first.
    EXPECT_EQ(DurationField(moov.data(), false, "mdhd"), 975999u);
}

TEST(MP4Trimming, RefreshWritesATrackWhoseOnlyChunkIsStillOpen) {
    // A recording without sound keeps its one chunk open until the end; its
    // sizes and offsets still reach the file every refresh.
    CTestTemporaryFolder folder("mp4-refresh");
    const std::string path = folder.Path("growing.mp4");
    MP4TrackMux video, audio;
    // `video` is still empty here, so the file starts with empty tables but has room for 10 s of
    // pictures.
    Bytes moov = Moov(true, 0, 10, video, audio);
    CFtypAtom ftyp("M4V ", 1);
    Bytes bytes = Serialized(ftyp);
    bytes.insert(bytes.end(), moov.begin(), moov.end());
    CTestMediaTools::WriteFile(path, bytes);
    auto file = std::make_shared<KTAVFile>();
    ASSERT_TRUE(file->Open(path, true).Succeeded());
    video.SetTrackKind(1);
    // No CloseChunk follows this loop, so all five samples stay in the open chunk when the refresh
    // runs.
    for (uint32_t i = 0; i < 5; ++i) {
        video.fTables.fSampleSizes.push_back(10);
        video.AddSample(16 + 10ull * i, 1, KTAVTimestamp(i * 16666));
    }
    video.SetSampleDelta(1000);
    ASSERT_TRUE(MP4HelperTrimming::TrimAtomSizes(file, video, audio, -1).Succeeded());
    // The 'moov' is read back from the file, since the local `moov` bytes never see the refresh.
    // The caller owns the returned buffer and releases it with std::free.
    uint8_t* read = MP4Helper::ReadMoovAtom(file);
    ASSERT_NE(read, nullptr);
    uint8_t* stbl = MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(read, true));
    EXPECT_EQ(CStszAtom::ReadEntries(MP4Helper::FindChildAtom(stbl, "stsz")).size(), 5u);
    std::free(read);
    file->Close();
}
