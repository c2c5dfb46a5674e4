// A track written, read and brought up to date on disk at once: the writer
// adds samples and closes chunks, a reader seeks and reads, and the table
// writer rewrites the file's 'moov' on a third thread.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/containers/CFtypAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "engine/core/KTAVFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

using KTAV_MP4::MP4Helper;
using KTAV_MP4::MP4TrackMux;

namespace {

constexpr uint64_t kBase = 100;  // inside the file, so loading accepts the tables
// All samples have one size and lie back to back, so the reader can work out each offset from the
// index alone: sample 12 belongs at 100 + 12 × 10 = 220.
constexpr uint32_t kSize = 10;
constexpr int kSamples = 3000;

Bytes Cat2(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(MP4TrackConcurrency, WriteReadAndRefreshTogether) {
    CTestTemporaryFolder folder("mp4-threads");
    const std::string path = folder.Path("growing.mp4");
    Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("h264_720p50_baseline.264"));
    H264StreamInfo info;
    H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), info);
    KTAV_MP4::MP4TrackDescription video(0, 60000, 60000, &info, nullptr, 120.0, nullptr);
    CQtAtom moov("moov");
    ASSERT_TRUE(MP4Helper::BuildMoovAtom(moov, video, KTAV_MP4::MP4TrackDescription(), 0).Succeeded());
    CFtypAtom ftyp("M4V ", 1);
    // The file holds only 'ftyp' and 'moov'. No sample data is written, as the test compares
    // offsets and sizes and never reads the media.
    CTestMediaTools::WriteFile(path, Cat2(Serialized(ftyp), Serialized(moov)));

    auto file = std::make_shared<KTAVFile>();
    ASSERT_TRUE(file->Open(path, true).Succeeded());
    MP4TrackMux track;
    MP4TrackMux audio;
    track.SetTrackKind(1);
    track.SetSampleDelta(1000);
    // The threads report through atomics, and the results are checked on the main thread once all
    // have been joined.
    std::atomic<bool> written{false};
    std::atomic<int> refreshes{0};
    std::atomic<int> readFailures{0};

    std::thread writer([&] {
        for (int i = 0; i < kSamples; ++i) {
            // Chunks hold 7 samples, and the call at i = 0 finds none open. 3000 samples make 428
            // full chunks and one of 4, which only the CloseChunk after the loop completes.
            if (i % 7 == 0) track.CloseChunk();
            {
                // AddSample does not record the size, so it is appended by hand. The other threads
                // use this table too, hence the lock, which is released again before AddSample.
                CNoxThreadMutexLocker lock(track.fMutex);
                track.fTables.fSampleSizes.push_back(kSize);
            }
            track.AddSample(kBase + uint64_t{kSize} * static_cast<uint64_t>(i), 1, KTAVTimestamp(i * 16666));
            if (i % 30 == 0) track.AddSyncSample();
            track.SetSampleDelta(1000);
        }
        track.CloseChunk();
        written = true;
    });
    std::thread reader([&] {
        int64_t delivered = 0;
        while (true) {
            // The flag is read before the pass, not after it. If the writer finishes halfway
            // through, done is still false and another pass sees the complete tables.
            bool done = written.load();
            int64_t count = 0;
            {
                CNoxThreadMutexLocker lock(track.fMutex);
                count = static_cast<int64_t>(track.fTables.fSampleSizes.size());
            }
            // Seeking to the middle keeps the cursor moving back and forth while the tables grow.
            int64_t index = count / 2;
            if (count > 0 && track.SetPosition(index, false).Succeeded()) {
                uint64_t offset = 0, size = 0;
                int64_t sample = 0;
                while (track.ReadNextSampleInfo(offset, size, sample).Succeeded()) {
                    if (offset != kBase + kSize * static_cast<uint64_t>(sample) || size != kSize) ++readFailures;
                    // This is the highest index seen plus one; sample 2999 brings it to 3000,
                    // which also requires the last chunk to be closed and readable.
                    delivered = std::max(delivered, sample + 1);
                }
            }
            if (done && delivered == kSamples) break;
        }
    });
    std::thread refresher([&] {
        while (true) {
            // Read ahead of the refresh for the same reason: the last round then starts after the
            // writer's final CloseChunk.
            bool done = written.load();
            if (!KTAV_MP4::MP4HelperTrimming::TrimAtomSizes(file, track, audio, -1).Succeeded()) break;
            ++refreshes;
            if (done) break;
        }
    });
    // From here on no other thread touches the track, so its tables are compared below without the
    // lock.
    writer.join();
    reader.join();
    refresher.join();
    EXPECT_EQ(readFailures.load(), 0);
    EXPECT_GT(refreshes.load(), 0);

    // The last refresh ran after the writer finished: the file holds it all.
    MP4FileTracks loaded;
    ASSERT_TRUE(MP4Helper::GetTrackListFromStblAtom(file, loaded).Succeeded());
    EXPECT_EQ(loaded.fTracks[0].fTables.fSampleSizes.size(), static_cast<size_t>(kSamples));
    EXPECT_EQ(loaded.fTracks[0].fTables.fChunks.size(), track.fTables.fChunks.size());
    EXPECT_EQ(loaded.fTracks[0].fTables.fSyncSamples, track.fTables.fSyncSamples);
}
