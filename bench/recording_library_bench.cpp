// The recording library's listing of 1,000 recordings (one recording written
// by the MP4 writer, copied into the library layout and given its own
// metadata each): a cold listing that reads every file, and a cached one,
// beside a plain directory walk that preads each file's 'moov'.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchPeers.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/recording/KTAVRecordingHelper.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestMP4Writer.h"

using KTAV_Recording::KTAVRecordingHelper;

namespace {

// Builds one on-disk library on first use, then times two ways of reading it: the recording
// helper's listing and a recursive walk that pulls the 'moov' box out of each .mp4. All three
// benchmarks call Library() ahead of their loops, so creating the files is never part of the
// measured time. Each pass compares its count with this constant and reports an error on a
// mismatch, so a partial result does not pass as a fast one.
constexpr int kRecordings = 1000;

// Made once: the library and the helper pointed at it.
const std::string& Library() {
    static CTestTemporaryFolder sFolder("recording-library-bench");
    // The initialiser runs once, and the folder object above must be declared first because the
    // lambda builds its paths from it. Both are static, so the files stay in place across all
    // benchmarks of the process.
    static const std::string sLibrary = [] {
        const std::string source = sFolder.Path("source.mp4");
        CTestMP4Writer::Recording r;
        r.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
        r.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
        CTestMP4Writer::WriteRecording(source, r);
        const std::string library = sFolder.Path("library");
        for (int i = 0; i < kRecordings; ++i) {
            // The files share one name, so each needs its own folder: recording 237 lands in "Game
            // 7/237/Recording.mp4".
            const std::string folder = library + "/Game " + std::to_string(i % 10) + "/" + std::to_string(i);
            NoxFile_CreateDirectory(folder, true);
            const std::string path = folder + "/Recording.mp4";
            NoxFile_CopyFile(source, path);
            KTAV_Recording::KTAVRecordingMetaData m;
            m.mContent.mTitle = "Recording " + std::to_string(i);
            m.mContent.mGame = "Game " + std::to_string(i % 10);
            m.mContent.mTags = {"bench"};
            m.mMisc.mRecordingID = "ID-" + std::to_string(i);
            m.mFile.mLocation = path;
            KTAV_MP4::WriteMetaDataMP4(path, m, true);
        }
        // Monitoring starts only after every copy and its metadata have been written.
        KTAVRecordingHelper::GetInstance().StartFileMonitor(library);
        return library;
    }();
    return sLibrary;
}

// Assembles the bytes most significant first, so 00 00 01 2C gives 300. The casts come before the
// shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t ReadBig32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Bytes of the 'moov' of the file, read with pread after walking the top-level boxes.
size_t ReadMoov(const std::string& path, std::vector<uint8_t>& moov) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    // Sixteen bytes cover the 32-bit size, the four-letter type and the 64-bit size that follows
    // when the first field is 1.
    uint8_t header[16];
    off_t at = 0;
    size_t read = 0;
    while (pread(fd, header, 16, at) >= 8) {
        uint64_t size = ReadBig32(header);
        if (size == 1) size = (uint64_t(ReadBig32(header + 8)) << 32) | ReadBig32(header + 12);
        // A size below 8 cannot even cover the box header. Stopping here also keeps a size of 0
        // from leaving the offset where it is and looping forever.
        if (size < 8) break;
        if (header[4] == 'm' && header[5] == 'o' && header[6] == 'o' && header[7] == 'v') {
            moov.resize(size);
            // Reading starts at the box's own offset, so the count includes its header. A failed
            // pread returns -1, which is clamped to 0 before the cast to an unsigned type.
            read = static_cast<size_t>(std::max<ssize_t>(0, pread(fd, moov.data(), size, at)));
            break;
        }
        at += static_cast<off_t>(size);
    }
    close(fd);
    return read;
}

// Adds to bytes and files through the references across the recursion, so the caller must zero
// them first. The moov buffer is passed down to reuse its capacity from file to file.
void Walk(const std::string& folder, std::vector<uint8_t>& moov, size_t& bytes, int& files) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Following these two entries would recurse without end.
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            Walk(path, moov, bytes, files);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") == 0) {
            bytes += ReadMoov(path, moov);
            ++files;
        }
    }
    closedir(dir);
}

void BM_ListingCold(benchmark::State& state) {
    const std::string& library = Library();
    for (auto _ : state) {
        const auto list = KTAVRecordingHelper::GetInstance().GetRecordings(library, false, true);
        if (list.size() != kRecordings) state.SkipWithError("listing incomplete");
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_ListingCached(benchmark::State& state) {
    const std::string& library = Library();
    // This untimed listing comes first, so the timed ones repeat a request already made with the
    // same arguments.
    KTAVRecordingHelper::GetInstance().GetRecordings(library, true, true);
    for (auto _ : state) {
        const auto list = KTAVRecordingHelper::GetInstance().GetRecordings(library, true, true);
        if (list.size() != kRecordings) state.SkipWithError("listing incomplete");
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_DirectoryWalkPreadMoov(benchmark::State& state) {
    const std::string& library = Library();
    std::vector<uint8_t> moov;
    for (auto _ : state) {
        size_t bytes = 0;
        int files = 0;
        Walk(library, moov, bytes, files);
        if (files != kRecordings) state.SkipWithError("walk incomplete");
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(BM_ListingCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectoryWalkPreadMoov)->Unit(benchmark::kMillisecond);

PONTARO_BENCH_PEER("Recording listing of 1,000 recordings, cold, vs a directory walk preading each 'moov'",
                   "BM_ListingCold", "BM_DirectoryWalkPreadMoov");
PONTARO_BENCH_PEER("Recording listing of 1,000 recordings, cached, vs a directory walk preading each 'moov'",
                   "BM_ListingCached", "BM_DirectoryWalkPreadMoov");
