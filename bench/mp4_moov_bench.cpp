// The 'moov' of a long recording: BuildMoovAtom for its expected duration
// plus TrimAtomSizes writing its full tables into the file (journal and
// rewrite, both synced), beside a plain write() of the same 'moov' bytes, for
// 1 hour (216,000 pictures at 60 fps, 168,750 AAC frames at 48 kHz) and 4
// hours. The writer refreshes the tables once a second.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/containers/CFtypAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "engine/core/KTAVFile.h"

using KTAV_MP4::MP4Helper;
using KTAV_MP4::MP4TrackMux;
using Clock = std::chrono::steady_clock;

namespace {

// The parameter sets of the 720p fixture, enough for a valid description.
H264StreamInfo MakeInfo() {
    H264StreamInfo info;
    FILE* f = std::fopen(PONTARO_SOURCE_DIR "/tests/fixtures/media/h264_720p50_baseline.264", "rb");
    if (!f) return info;
    std::vector<uint8_t> stream(1 << 20);
    size_t n = std::fread(stream.data(), 1, stream.size(), f);
    std::fclose(f);
    H264ParseAnnexB(stream.data(), static_cast<int32_t>(n), info);
    return info;
}

// Tables as a recording of the given length leaves them: chunks of one or two
// pictures between single AAC frames, a key picture every second.
struct Position {
    uint64_t offset = 48;
    uint64_t picture = 0;
    uint64_t frame = 0;
};

void Fill(MP4TrackMux& video, MP4TrackMux& audio, double seconds, Position& p) {
    const uint64_t pictures = p.picture + static_cast<uint64_t>(60 * seconds);
    const uint64_t frames = p.frame + static_cast<uint64_t>(46.875 * seconds);
    video.SetTrackKind(1);
    audio.SetTrackKind(2);
    uint64_t& offset = p.offset;
    uint64_t& a = p.frame;
    for (uint64_t& v = p.picture; v < pictures; ++v) {
        audio.CloseChunk();
        video.fTables.fSampleSizes.push_back(40000);
        video.AddSample(offset, 1, KTAVTimestamp(static_cast<int64_t>(v) * 16666));
        if (v % 60 == 0) video.AddSyncSample();
        offset += 40000;
        while (a < frames && a * 1024 * 60 < v * 48000) {
            video.CloseChunk();
            audio.fTables.fSampleSizes.push_back(600);
            audio.AddSample(offset, 1, KTAVTimestamp(static_cast<int64_t>(a) * 21333));
            offset += 600;
            ++a;
        }
    }
    video.CloseChunk();
    audio.CloseChunk();
    video.SetSampleDelta(1000);
    audio.SetSampleDelta(1024);
}

// steady: the 'moov' is built and filled once; each iteration adds one more
// second of samples and refreshes the file, as the writer does every second.
void RunMoov(benchmark::State& state, bool steady) {
    const int hours = static_cast<int>(state.range(0));
    const H264StreamInfo info = MakeInfo();
    AdtsHeader adts(48000, 2, true);
    adts.fValid = 1;
    const double seconds = 3600.0 * hours;
    KTAV_MP4::MP4TrackDescription vd(0, 60000, 60000, &info, nullptr, seconds, nullptr);
    KTAV_MP4::MP4TrackDescription ad(0, 60000, 48000, nullptr, nullptr, seconds, &adts);
    MP4TrackMux video;
    MP4TrackMux audio;
    Position fillPosition;
    Fill(video, audio, seconds, fillPosition);
    const int64_t largest = static_cast<int64_t>(video.fTables.fChunks.back().fFileOffset);

    char folder[] = "/tmp/mp4_moov_bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/recording.mp4";
    const std::string plain = std::string(folder) + "/plain.bin";
    FILE* created = std::fopen(path.c_str(), "wb");
    CFtypAtom ftyp("M4V ", 1);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ftyp.Serialize(&bytes, &size);
    std::fwrite(bytes, 1, size, created);
    ftyp.FreeBuffer(bytes);
    std::fclose(created);
    const int64_t moovPosition = size;
    auto file = std::make_shared<KTAVFile>();
    file->Open(path, true);
    const int plainFd = ::open(plain.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);

    Clock::duration ours{};
    Clock::duration peer{};
    uint32_t moovSize = 0;
    auto build = [&] {
        CQtAtom moov("moov");
        MP4Helper::BuildMoovAtom(moov, vd, ad, largest);
        moov.Serialize(&bytes, &size);
        file->Seek(moovPosition, 0);
        file->Write(bytes, size, nullptr);
    };
    if (steady) {
        build();
        KTAV_MP4::MP4HelperTrimming::TrimAtomSizes(file, video, audio, -1);
    }
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (steady) {
            Fill(video, audio, 1.0, fillPosition);
        } else {
            build();
        }
        KTAVResult result = KTAV_MP4::MP4HelperTrimming::TrimAtomSizes(file, video, audio, -1);
        Clock::time_point middle = Clock::now();
        if (!result.Succeeded()) {
            state.SkipWithError(("TrimAtomSizes failed: " + result.GetMessage()).c_str());
            break;
        }
        if (steady) {
            // The same 'moov' bytes as the file now holds.
            bytes = MP4Helper::ReadMoovAtom(file, nullptr, nullptr);
            moovSize = size;
        }
        // The peer writes the same bytes once and syncs them, as the rewrite does.
        ssize_t n = ::pwrite(plainFd, bytes, size, 0);
        ::fsync(plainFd);
        benchmark::DoNotOptimize(n);
        Clock::time_point end = Clock::now();
        std::free(bytes);
        moovSize = size;
        ours += middle - start;
        peer += end - middle;
    }
    const double n = static_cast<double>(state.iterations());
    const double oursMs = std::chrono::duration<double, std::milli>(ours).count() / n;
    const double peerMs = std::chrono::duration<double, std::milli>(peer).count() / n;
    state.counters["ours_ms"] = oursMs;
    state.counters["write_ms"] = peerMs;
    state.counters["ours_per_write"] = peerMs > 0 ? oursMs / peerMs : 0;
    state.counters["moov_MB"] = moovSize / 1e6;
    state.SetLabel(steady ? "TrimAtomSizes after one more second vs write()+fsync of the 'moov'"
                          : "BuildMoovAtom + TrimAtomSizes of all tables vs write()+fsync of the same 'moov'");
    ::close(plainFd);
    file->Close();
    std::remove(plain.c_str());
    std::remove(path.c_str());
    ::rmdir(folder);
}
void BM_MoovBuildAndFill(benchmark::State& state) { RunMoov(state, false); }
void BM_MoovRefreshOneSecond(benchmark::State& state) { RunMoov(state, true); }
BENCHMARK(BM_MoovBuildAndFill)->ArgName("hours")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
// The reserve holds 120 entries and one a minute beyond the expected length:
// two more seconds keep inside it.
BENCHMARK(BM_MoovRefreshOneSecond)
    ->ArgName("hours")
    ->Arg(1)
    ->Arg(4)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
