// The track model: the writer's chunk and sample bookkeeping, the read cursor
// over complete and still-growing tables, seeking and cutting the front.

#include <gtest/gtest.h>

#include <vector>

#include "engine/containers/MP4TrackMux.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

using KTAV_MP4::MP4TrackMux;

namespace {

// A finished track with the given samples per chunk; sample i has size
// 100 + i, chunk c lies at 10000 × (c + 1) and starts at c seconds.
void Fill(MP4TrackMux& track, const std::vector<uint32_t>& chunks, int kind, std::vector<uint32_t> sync = {}) {
    // With chunks {3, 2}, samples 0 to 2 lie from 10000 on with sizes 100, 101, 102, and sample 3
    // opens chunk 2 at 20000 with size 103.
    track.SetTrackKind(kind);
    uint32_t sample = 0;
    for (size_t c = 0; c < chunks.size(); ++c) {
        // Every chunk gets a map entry of its own, even when its count equals that of the one
        // before. Chunk numbers count from 1, hence c + 1.
        track.fTables.fChunkMap.push_back({static_cast<uint32_t>(c + 1), chunks[c], 1});
        track.fTables.fChunks.push_back({static_cast<int64_t>(c) * 1000000, 10000 * (c + 1)});
        for (uint32_t i = 0; i < chunks[c]; ++i) {
            // No two sizes are equal, so a skipped or repeated sample shows up in the size as well
            // as in all later offsets of its chunk.
            track.fTables.fSampleSizes.push_back(100 + sample++);
        }
    }
    track.fTables.fTimeToSample.push_back({1000, sample});
    track.fTables.fSyncSamples.assign(sync.begin(), sync.end());
    // The tables were filled directly and not through AddSample, so the read cursor is set to the
    // start explicitly.
    track.ResetPosition();
}

struct Read {
    uint64_t offset;
    uint64_t size;
    int64_t index;
};

// Reading starts where the cursor stands and stops at the first failure, whatever its code. A
// second call therefore returns only what has become readable since.
std::vector<Read> ReadAll(MP4TrackMux& track) {
    std::vector<Read> out;
    Read r{};
    while (track.ReadNextSampleInfo(r.offset, r.size, r.index).Succeeded()) {
        out.push_back(r);
    }
    return out;
}

}  // namespace

TEST(MP4TrackMux, NewTrackHasNothingToRead) {
    MP4TrackMux track;
    uint64_t offset = 0;
    uint64_t size = 0;
    int64_t index = 0;
    EXPECT_FALSE(track.HasTables());
    // An empty track answers with two different codes: reading a sample gives ErrUnknown, looking
    // up a chunk gives ErrNotFound.
    EXPECT_EQ(track.ReadNextSampleInfo(offset, size, index).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(track.FindChunkOffset(KTAVTimestamp(0), offset).GetCode(), KTAVResult::ErrNotFound);
}

TEST(MP4TrackMux, ChunkBookkeeping) {
    MP4TrackMux track;
    EXPECT_EQ(track.AddSample(48, 1, KTAVTimestamp(0)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(track.AddSyncSample().GetCode(), KTAVResult::Ok);
    // The first sample opens a chunk and returns Ok; the second joins the open chunk and returns
    // OkButIncomplete. The chunk keeps the offset of its first sample, 48.
    EXPECT_EQ(track.AddSample(148, 1, KTAVTimestamp(16666)).GetCode(), KTAVResult::OkButIncomplete);
    ASSERT_EQ(track.fTables.fChunks.size(), 1u);
    EXPECT_EQ(track.fTables.fChunks[0].fFileOffset, 48u);
    // The map entry is written only on closing, when the number of samples is known.
    EXPECT_TRUE(track.fTables.fChunkMap.empty());
    track.CloseChunk();
    // Closing again with no chunk open must not add a second entry.
    track.CloseChunk();
    ASSERT_EQ(track.fTables.fChunkMap.size(), 1u);
    EXPECT_EQ(track.fTables.fChunkMap[0].fFirstChunk, 1u);
    EXPECT_EQ(track.fTables.fChunkMap[0].fSamplesPerChunk, 2u);
    EXPECT_EQ(track.fTables.fChunkMap[0].fSampleDescriptionIndex, 1u);
    // AddSyncSample marks the sample added last, and sample numbers count from 1.
    EXPECT_EQ(track.fTables.fSyncSamples, std::deque<uint32_t>{1});
    uint64_t offset = 0;
    EXPECT_TRUE(track.FindChunkOffset(KTAVTimestamp(0), offset).Succeeded());
    EXPECT_EQ(offset, 48u);
}

TEST(MP4TrackMux, SampleDeltaAndSegmentDuration) {
    MP4TrackMux track;
    track.SetSampleDelta(1000);
    ASSERT_EQ(track.fTables.fTimeToSample.size(), 1u);
    // Setting the delta opens a run without samples; each AddSample then counts one up.
    EXPECT_EQ(track.fTables.fTimeToSample[0].fSampleCount, 0u);
    for (int i = 0; i < 60; ++i) {
        track.AddSample(0, 1, KTAVTimestamp(i));
    }
    // A new delta replaces the one in the existing run instead of starting another, so all 60
    // samples now count as 1001 units.
    track.SetSampleDelta(1001);
    ASSERT_EQ(track.fTables.fTimeToSample.size(), 1u);
    EXPECT_EQ(track.fTables.fTimeToSample[0].fSampleDelta, 1001u);
    EXPECT_EQ(track.fTables.fTimeToSample[0].fSampleCount, 60u);
    track.AddSegmentDuration(1500);
    // 999960 is 60 × 16666 whole microseconds, 40 short of a full second.
    EXPECT_EQ(track.fAccumulatedDuration.GetMicroseconds(), 999960);
}

TEST(MP4TrackMux, DescriptionMustBeValid) {
    MP4TrackMux track;
    // A default-constructed header is not marked valid, and the description is refused because of
    // it.
    AdtsHeader invalid;
    KTAV_MP4::MP4TrackDescription audio(0, 60000, 48000, nullptr, nullptr, 1.0, &invalid);
    EXPECT_EQ(track.SetDescription(audio).GetCode(), KTAVResult::ErrNotInitialized);
    AdtsHeader valid(48000, 2, true);
    // Filling in rate and channels is not relied on to make the header valid; the flag is set by
    // hand.
    valid.fValid = 1;
    EXPECT_TRUE(track.SetDescription(KTAV_MP4::MP4TrackDescription(0, 60000, 48000, nullptr, nullptr, 1.0, &valid))
                    .Succeeded());
    EXPECT_FALSE(track.fDescription.fIsVideo);
}

TEST(MP4Track, FinishedTrackDeliversEverySample) {
    MP4TrackMux track;
    Fill(track, {3, 2, 5}, 1);
    std::vector<Read> all = ReadAll(track);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[3].offset, 20000u);
    // Sample 4 is the second of chunk 2, so it lies behind sample 3 with its 103 bytes.
    EXPECT_EQ(all[4].offset, 20000u + 103);
    EXPECT_EQ(all[9].index, 9);
    // Sample 9 is the last of the five in chunk 3; the four before it, 105 to 108 bytes long, add
    // up to 426, which puts it at 30426.
    EXPECT_EQ(all[9].offset, 30000u + 105 + 106 + 107 + 108);
    EXPECT_EQ(all[9].size, 109u);
}

TEST(MP4Track, OpenChunkIsWithheldUntilClosed) {
    MP4TrackMux track;
    track.SetTrackKind(1);
    auto add = [&](uint64_t offset) {
        {
            CNoxThreadMutexLocker lock(track.fMutex);
            track.fTables.fSampleSizes.push_back(10);
        }
        track.AddSample(offset, 1, KTAVTimestamp(0));
    };
    add(0);
    add(10);
    track.CloseChunk();
    // The jump to offset 100 starts a second chunk, which is still open when the reader comes to
    // it.
    add(100);
    track.ResetPosition();
    EXPECT_EQ(ReadAll(track).size(), 2u);
    // The cursor is not reset here: having stopped before the open chunk, it has to go on with
    // sample 2 once that chunk is closed, without repeating the first two.
    track.CloseChunk();
    std::vector<Read> rest = ReadAll(track);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].offset, 100u);
}

TEST(MP4Track, SetPosition) {
    struct Case {
        // The index goes in and comes back changed: with toChunkEnd, sample 1 moves to 2, the last
        // of its chunk, at 10000 + 100 + 101 = 10201. Sample 4 already ends chunk 2 and stays. Of
        // 9 samples, index 8 is the last valid one.
        int64_t index;
        bool toChunkEnd;
        int64_t expectedIndex;
        uint64_t expectedOffset;
        int code;
    };
    // Chunks of 3, 2 and 4 samples: sample 4 is the second of chunk 2.
    const Case cases[] = {
        {4, false, 4, 20000 + 103, KTAVResult::Ok}, {4, true, 4, 20000 + 103, KTAVResult::Ok},
        {1, true, 2, 10000 + 100 + 101, KTAVResult::Ok}, {8, false, 8, 30000 + 105 + 106 + 107, KTAVResult::Ok},
        {9, false, 9, 0, KTAVResult::ErrInvalidParameter}, {-1, false, -1, 0, KTAVResult::ErrInvalidParameter},
    };
    for (const Case& c : cases) {
        MP4TrackMux track;
        Fill(track, {3, 2, 4}, 1);
        int64_t index = c.index;
        EXPECT_EQ(track.SetPosition(index, c.toChunkEnd).GetCode(), c.code) << c.index;
        // After a refused position there is nothing defined to read, so only the code is checked.
        if (c.code != KTAVResult::Ok) continue;
        EXPECT_EQ(index, c.expectedIndex);
        Read r{};
        ASSERT_TRUE(track.ReadNextSampleInfo(r.offset, r.size, r.index).Succeeded());
        EXPECT_EQ(r.index, c.expectedIndex);
        EXPECT_EQ(r.offset, c.expectedOffset) << c.index;
    }
}

TEST(MP4Track, TrimAudioStartsAtTheFollowingChunk) {
    MP4TrackMux track;
    Fill(track, {2, 2, 2, 2}, 2);
    // Chunks start at 0, 1, 2 and 3 s. The first one not before 1.5 s starts at 2 s and the cut
    // goes to the one after it, so time comes back as 3 s and samples 6 and 7 remain.
    KTAVDuration time(1500000);
    ASSERT_TRUE(track.TrimSampleLists(time, -1).Succeeded());
    EXPECT_EQ(time.GetMicroseconds(), 3000000);
    ASSERT_EQ(track.fTables.fChunkMap.size(), 1u);
    // The chunks left over are numbered from 1 again, as are the sample counts below.
    EXPECT_EQ(track.fTables.fChunkMap[0].fFirstChunk, 1u);
    EXPECT_EQ(track.fTables.fChunks[0].fFileOffset, 40000u);
    EXPECT_EQ(track.fTables.fSampleSizes, (std::deque<uint32_t>{106, 107}));
    EXPECT_EQ(track.fTables.fTimeToSample[0].fSampleCount, 2u);
}

TEST(MP4Track, TrimVideoStartsAtTheFirstSyncSampleNotBeforeTheTime) {
    struct Case {
        const char* name;
        std::vector<uint32_t> chunks;
        std::vector<uint32_t> sync;
        int64_t time;
        int code;
        int64_t cutTime;
        // Sync samples are renumbered from the new start. Cutting at sample 6 drops five of 16
        // samples, so 6 becomes 1, 11 becomes 6 and 11 samples remain; the cut time is 5 × 250 ms
        // = 1.25 s.
        std::vector<uint32_t> keptSync;
        uint64_t firstOffset;
        size_t samples;
    };
    // Pictures of 250 ms; sample i has size 100 + i, chunk c lies at 10000 × (c + 1).
    const Case cases[] = {
        // Chunk 2 (samples 5-8) is the first at or after 0.9 s; sample 6 is key.
        {"inside a chunk", {4, 4, 4, 4}, {1, 6, 11}, 900000, KTAVResult::Ok, 1250000, {1, 6}, 20000 + 104, 11},
        // A recording without sound is one chunk: the cut lies inside it.
        {"single chunk", {8}, {1, 5}, 1000000, KTAVResult::Ok, 1000000, {1}, 10000 + 100 + 101 + 102 + 103, 4},
        // Past the last key picture nothing is left to start from.
        {"no key picture after", {8}, {1}, 1000000, KTAVResult::ErrNoData, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MP4TrackMux track;
        Fill(track, c.chunks, 1, c.sync);
        // Chunk starts are derived from the picture length, so chunks of four pictures start one
        // second apart.
        track.ComputeChunkStartTimes(KTAVDuration(250000));
        KTAVDuration time(c.time);
        ASSERT_EQ(track.TrimSampleLists(time, -1).GetCode(), c.code);
        if (c.code != KTAVResult::Ok) continue;
        EXPECT_EQ(time.GetMicroseconds(), c.cutTime);
        EXPECT_EQ(track.fTables.fSampleSizes.size(), c.samples);
        EXPECT_EQ(track.fTables.fChunks.front().fFileOffset, c.firstOffset);
        EXPECT_EQ(track.fTables.fSyncSamples, std::deque<uint32_t>(c.keptSync.begin(), c.keptSync.end()));
        // The shortened tables must still agree with each other; -1 stands for no file size to
        // check against.
        EXPECT_TRUE(track.ValidateTables(-1).Succeeded());
        // The cursor ends behind the shortened tables; a reset reads them all.
        EXPECT_FALSE(track.HasNextSample());
        track.ResetPosition();
        EXPECT_EQ(ReadAll(track).size(), c.samples);
    }
}

TEST(MP4Track, TrimPastTheLastChunkFails) {
    // Chunks at 0 and 1 s: at 0.5 s the cut falls behind the second chunk,
    // at 5 s behind both.
    for (int64_t at : {500000, 5000000}) {
        SCOPED_TRACE(at);
        MP4TrackMux track;
        // Two chunks are too few here: even where a chunk starts after the time, the cut needs one
        // more behind it.
        Fill(track, {2, 2}, 2);
        KTAVDuration time(at);
        EXPECT_EQ(track.TrimSampleLists(time, -1).GetCode(), KTAVResult::ErrNoData);
    }
}

TEST(MP4Track, ValidateTables) {
    struct Case {
        const char* name;
        // Each case damages exactly one table after a good Fill, so the expected code can be put
        // down to that change.
        void (*damage)(MP4SampleTables&);
        int64_t fileSize;
        int code;
    };
    const Case cases[] = {
        {"intact", [](MP4SampleTables&) {}, 40000 + 1000, KTAVResult::Ok},
        {"short chunk map", [](MP4SampleTables& t) { t.fChunkMap.pop_back(); }, -1, KTAVResult::ErrInvalidFormat},
        {"too few sizes", [](MP4SampleTables& t) { t.fSampleSizes.pop_back(); }, -1, KTAVResult::ErrInvalidFormat},
        {"too many sizes", [](MP4SampleTables& t) { t.fSampleSizes.push_back(1); }, -1,
         KTAVResult::ErrInvalidFormat},
        {"sync 0", [](MP4SampleTables& t) { t.fSyncSamples = {0}; }, -1, KTAVResult::ErrInvalidFormat},
        {"sync past the end", [](MP4SampleTables& t) { t.fSyncSamples = {1, 9}; }, -1,
         KTAVResult::ErrInvalidFormat},
        {"samples past the file", [](MP4SampleTables&) {}, 30000, KTAVResult::ErrInvalidFormat},
    };
    for (const Case& c : cases) {
        MP4TrackMux track;
        // The intact track has 8 samples, so sync numbers run from 1 to 8 and both 0 and 9 are out
        // of range. Its last chunk starts at 30000 and ends at 30318: a file of 41000 bytes holds
        // it, one of 30000 does not.
        Fill(track, {3, 2, 3}, 1, {1, 4});
        c.damage(track.fTables);
        EXPECT_EQ(track.ValidateTables(c.fileSize).GetCode(), c.code) << c.name;
    }
}

TEST(MP4Track, SampleTimesStopAtTheLargestInsteadOfWrapping) {
    // Two runs of 2^32 - 1 samples of 2^32 - 1 units at 10^9 units a second:
    // their ticks pass 2^64 two samples into the second run.
    MP4TrackMux track;
    // At this scale 1000 ticks make a microsecond, so sample 1, at 4294967295 ticks, lies at
    // 4294967 microseconds.
    track.fTables.fMediaTimeScale = 1000000000;
    track.fTables.fTimeToSample = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    struct Case {
        int64_t index;
        int64_t time;
    };
    // Sample 2^32 + 1 starts at (2^32 + 1) × (2^32 - 1) = 2^64 - 1 ticks, the last value that
    // fits. The next one would wrap around to a small time and must give INT64_MAX instead, as
    // must 8589934589, the last sample of both runs.
    const Case cases[] = {
        {1, 4294967},
        {4294967297, 18446744073709552},  // 2^64 - 1 ticks
        {4294967298, INT64_MAX},
        {8589934589, INT64_MAX},
        {4294967297, 18446744073709552},  // back again: the walk starts over
        {4294967298, INT64_MAX},
    };
    // All cases use the same track, so their order is part of the test: a lookup may continue from
    // the one before, and the step back to an earlier index must not reuse the later state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        int64_t time = 0;
        ASSERT_TRUE(track.GetSampleTime(c.index, time));
        if (c.time == INT64_MAX) {
            // The limit is compared as an integer, since a double cannot tell INT64_MAX from its
            // neighbours. The other times are compared as doubles, which near 1.8 × 10^16 lie 4
            // apart, hence the tolerance.
            EXPECT_EQ(time, INT64_MAX);
        } else {
            EXPECT_NEAR(static_cast<double>(time), static_cast<double>(c.time), 4.0);
        }
    }
}
