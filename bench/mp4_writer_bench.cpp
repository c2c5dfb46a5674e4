// The MP4 writer and reader on 10 s of 1080p60 H.264 with 48 kHz AAC: the
// writer's bytes per second beside a plain write() of the same sample bytes
// into a file, and the demultiplexer's samples per second beside
// libavformat's av_read_frame over the same file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchPeers.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFile.h"
#include "tests/support/containers/CTestMP4Writer.h"

namespace {

// The fixture's pictures repeat as needed to reach this count; at 16667 µs each they span
// 10,000,200 µs, which also sets how many AAC frames GetInput makes.
constexpr int kPictures = 600;  // 10 s at 60 fps

struct Input {
    std::vector<KTAVCompressedDataPtr> video;
    std::vector<KTAVCompressedDataPtr> audio;
    // All pictures come first, then all audio frames, not interleaved as WriteFile does; the plain
    // write needs only the total.
    std::vector<uint8_t> bytes;  // every sample's bytes, for the peer
};

// Built on the first call and kept for the whole run. The benchmarks that use it directly call it
// ahead of their timed loop, so parsing the fixtures is not measured.
const Input& GetInput() {
    static const Input input = [] {
        Input in;
        const auto video = CTestMP4Writer::VideoUnits(PONTARO_SOURCE_DIR "/tests/fixtures/media/h264_1080p5994_high.264", false);
        const auto audio = CTestMP4Writer::AudioFrames(PONTARO_SOURCE_DIR "/tests/fixtures/media/aac_48k_stereo.aac");
        for (int i = 0; i < kPictures; ++i) {
            // The index wraps around the fixture's units, so the fixture must give at least one;
            // the audio loop below relies on the same.
            const auto& unit = video.units[static_cast<size_t>(i) % video.units.size()];
            in.video.push_back(CTestMP4Writer::MakeBuffer(unit, i * 16667, 0));
            in.bytes.insert(in.bytes.end(), unit.begin(), unit.end());
        }
        // Frames start every 21333 µs, 1024 samples at 48 kHz. The last index is 468 (9,983,844
        // µs), as 469 would start at 10,005,177 µs, so 469 frames are made.
        for (int i = 0; i * 21333 < kPictures * 16667; ++i) {
            const auto& frame = audio.units[static_cast<size_t>(i) % audio.units.size()];
            in.audio.push_back(CTestMP4Writer::MakeBuffer(frame, i * 21333, -1));
            in.bytes.insert(in.bytes.end(), frame.begin(), frame.end());
        }
        return in;
    }();
    return input;
}

std::string FilePath() { return "/tmp/pontaro_mp4_writer_bench.mp4"; }

void WriteFile() {
    const Input& in = GetInput();
    auto file = std::make_shared<KTAVFile>();
    // Removed first so that each run starts without an earlier file, whatever Open does with an
    // existing one.
    std::remove(FilePath().c_str());
    file->Open(FilePath(), true);
    KTAVMultiplexerMP4 mux;
    mux.Open(file, FilePath(), KTAVTimeshiftSettings());
    size_t a = 0;
    for (size_t v = 0; v < in.video.size(); ++v) {
        const KTAVDuration pv(static_cast<int64_t>(v) * 16667);
        mux.WriteVideoBuffer(in.video[v], &pv);
        // Sends the audio frames that are due once their picture is written: picture 0 brings
        // frame 0, picture 1 (16667 µs) none, picture 2 (33334 µs) frame 1 at 21333 µs.
        for (; a < in.audio.size() && static_cast<int64_t>(a) * 21333 <= pv.GetMicroseconds(); ++a) {
            const KTAVDuration pa(static_cast<int64_t>(a) * 21333);
            mux.WriteAudioBuffer(in.audio[a], &pa);
        }
    }
    // The multiplexer closes while its file is still open.
    mux.Close("");
    file->Close();
}

void BM_MP4Writer(benchmark::State& state) {
    const Input& in = GetInput();
    for (auto _ : state) WriteFile();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.bytes.size()));
}

void BM_PlainWrite(benchmark::State& state) {
    const Input& in = GetInput();
    const std::string path = "/tmp/pontaro_mp4_writer_bench.raw";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The writer's file also sees one write per sample.
        size_t at = 0;
        // The average sample size, rounded down, must not be zero or the loop would never advance.
        // With 1069 samples and 10,690,500 bytes it is 10,000: 1069 full writes, then one of the
        // remaining 500 bytes.
        const size_t step = in.bytes.size() / (in.video.size() + in.audio.size());
        while (at < in.bytes.size()) {
            const size_t n = std::min(step, in.bytes.size() - at);
            benchmark::DoNotOptimize(::write(fd, in.bytes.data() + at, n));
            at += n;
        }
        ::close(fd);
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.bytes.size()));
}

// Writes its own input before timing, so it can run alone. Opening and closing the demultiplexer
// count in each iteration.
void BM_MP4Demultiplexer(benchmark::State& state) {
    WriteFile();
    int64_t samples = 0;
    for (auto _ : state) {
        auto demux = KTAVDemultiplexerMP4::Create();
        demux->InitTimeshiftBufferInterface(FilePath());
        KTAVMediaBufferPtr buffer;
        while (demux->ReadVideo(buffer).Succeeded()) ++samples;
        while (demux->ReadAudio(buffer).Succeeded()) ++samples;
        demux->DeinitTimeshiftBufferInterface();
    }
    // The count already covers all iterations, so it is not multiplied by them.
    state.SetItemsProcessed(samples);
}

void BM_AvReadFrame(benchmark::State& state) {
    WriteFile();
    int64_t samples = 0;
    AVPacket* packet = av_packet_alloc();
    for (auto _ : state) {
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, FilePath().c_str(), nullptr, nullptr) < 0) break;
        avformat_find_stream_info(context, nullptr);
        while (av_read_frame(context, packet) >= 0) {
            ++samples;
            // The packet is reused, so its data reference is released before the next read.
            av_packet_unref(packet);
        }
        avformat_close_input(&context);
    }
    av_packet_free(&packet);
    state.SetItemsProcessed(samples);
}

}  // namespace

BENCHMARK(BM_MP4Writer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MP4Demultiplexer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AvReadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// UseRealTime adds "/real_time" to the registered names, so these strings must change with it.
PONTARO_BENCH_PEER("MP4 writer, 10 s 1080p60 H.264 + AAC, vs write() of the same bytes", "BM_MP4Writer/real_time",
                   "BM_PlainWrite/real_time");
PONTARO_BENCH_PEER("MP4 demultiplexer samples vs libavformat av_read_frame", "BM_MP4Demultiplexer/real_time",
                   "BM_AvReadFrame/real_time");
