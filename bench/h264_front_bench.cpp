// CAVLC I macroblocks per second of the front-end kernels on a 1080p x264
// stream made at start-up (intra only, CAVLC, 8x8 transform), beside the
// single-pass kernels and libavcodec's h264 decoder on the same file in the
// same process (one thread, loop filter skipped). The front end writes its
// records into a ring large enough for a whole picture; the stop cases give
// it a ring that holds 1, 16 or 256 records, so that the kernel stops and is
// called again after every 1, 16 or 256 macroblocks (the records consumed at
// once). Our side times the kernel calls with their context set-up, the
// slices being prepared once; libavcodec's side avcodec_send_packet and
// avcodec_receive_frame. Prints each case's ratio to libavcodec and the stop
// cases' ratio to the large ring.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

namespace {

constexpr int kFrames = 8;

// The stream: testsrc2 through x264, made once in a temporary folder.
const std::vector<uint8_t>& Stream()
{
    static const std::vector<uint8_t> stream = [] {
        char folder[] = "/tmp/h264-front-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            std::abort();
        const std::string path = std::string(folder) + "/intra.264";
        const std::string command = "ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                                    std::to_string(kFrames) +
                                    " -pix_fmt yuv420p -f rawvideo - | x264 --quiet --no-cabac --keyint 1 --bitrate "
                                    "20000 --input-res 1920x1080 --fps 25 --threads 1 -o " +
                                    path + " - 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            std::abort();
        FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> bytes;
        for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;)
            bytes.push_back(uint8_t(c));
        if (file != nullptr)
            std::fclose(file);
        std::remove(path.c_str());
        std::remove(folder);
        if (bytes.empty())
            std::abort();
        return bytes;
    }();
    return stream;
}

// The slices, prepared once, and the single-pass kernels' shared blocks.
struct Prepared {
    std::unique_ptr<CH2HostDecodeTables> tables = std::make_unique<CH2HostDecodeTables>();
    std::unique_ptr<H2IntraShuffleTable> shuffles = std::make_unique<H2IntraShuffleTable>();
    std::vector<H2HostPreparedSlice> slices;
    std::vector<std::unique_ptr<H2SliceTables>> sliceTables;
    std::unique_ptr<CH2HostPicture> picture;
    std::unique_ptr<CH2HostNeighbourArrays> arrays;
    int frameHeightInMbs = 0;
    int64_t macroblocks = 0;

    Prepared()
    {
        CH2HostIntraShuffleTable::Fill(*shuffles);
        const CH2HostStream stream = CH2HostStream::Parse(Stream());
        for (const CH2HostStream::Slice& s : stream.Slices()) {
            H2HostPreparedSlice slice;
            if (!CH2HostSliceSetup::Prepare(s, {}, slice).IsOk() || slice.kind != H2KernelKind::CavlcI)
                std::abort();
            if (picture == nullptr) {
                frameHeightInMbs = int(s.sps.FrameHeightInMbs());
                picture = std::make_unique<CH2HostPicture>(slice.picWidthInMbs, frameHeightInMbs);
                arrays = std::make_unique<CH2HostNeighbourArrays>(slice.picWidthInMbs, picture->MbStride());
            }
            sliceTables.push_back(std::make_unique<H2SliceTables>());
            CH2HostSliceSetup::FillSliceTables(slice, *sliceTables.back());
            slices.push_back(std::move(slice));
        }
        macroblocks = int64_t(slices.size() == 0 ? 0 : slices[0].picSizeInMbs) * kFrames;
    }
};

Prepared& Shared()
{
    static Prepared prepared;
    return prepared;
}

void SetRate(benchmark::State& state)
{
    state.counters["mb_per_second"] =
        benchmark::Counter(double(Shared().macroblocks), benchmark::Counter::kIsIterationInvariantRate);
}

// One rig per slice; records records a ring holds (0: a whole picture).
void Front(benchmark::State& state, int32_t (*kernel)(H2KernelContext*), int32_t records)
{
    Prepared& p = Shared();
    std::vector<std::unique_ptr<CH2FrontSliceRig>> rigs;
    for (const H2HostPreparedSlice& slice : p.slices) {
        const int32_t held = records > 0 ? records : slice.picSizeInMbs;
        rigs.push_back(std::make_unique<CH2FrontSliceRig>(slice.picWidthInMbs, p.frameHeightInMbs,
                                                          held * kH2RecordLongSlots + 1));
        rigs.back()->Start(slice);
    }
    for (auto _ : state) {
        for (auto& rig : rigs) {
            rig->Restart();
            H2KernelContext& context = rig->Context();
            H2SlotRing& ring = rig->Ring();
            for (;;) {
                const int32_t result = kernel(&context);
                if (result < 0) {
                    state.SkipWithError("a kernel failed");
                    break;
                }
                benchmark::DoNotOptimize(ring.base);
                // The consumer takes every record at once.
                ring.readIndex = ring.writeIndex;
                if (!context.queueFull)
                    break;
                context.queueFull = 0;
                context.mbAddr = result;
            }
        }
    }
    SetRate(state);
}

void Single(benchmark::State& state, int32_t (*kernel)(H2SliceContext*))
{
    Prepared& p = Shared();
    H2BitReader reader{};
    H2SliceContext context{};
    for (auto _ : state) {
        for (size_t i = 0; i < p.slices.size(); ++i) {
            CH2HostSliceSetup::FillContext(p.slices[i], *p.tables, *p.sliceTables[i], *p.shuffles, *p.picture,
                                           *p.arrays, reader, context);
            context.mFlags |= kH2FlagByteShuffles;
            if (kernel(&context) < 0)
                state.SkipWithError("a kernel failed");
        }
    }
    SetRate(state);
}

void Libavcodec(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    // The access units, split once by the parser.
    std::vector<std::vector<uint8_t>> units;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* split = avcodec_alloc_context3(codec);
    const uint8_t* in = stream.data();
    int left = int(stream.size());
    while (left > 0 || in != nullptr) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, split, &out, &outSize, left > 0 ? in : nullptr, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (outSize > 0)
            units.emplace_back(out, out + outSize);
        if (left == 0)
            break;
        in += used;
        left -= used;
    }
    av_parser_close(parser);
    avcodec_free_context(&split);

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        context->skip_loop_filter = AVDISCARD_ALL;
        if (avcodec_open2(context, codec, nullptr) < 0)
            state.SkipWithError("avcodec_open2");
        for (auto& unit : units) {
            packet->data = unit.data();
            packet->size = int(unit.size());
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) == 0)
                av_frame_unref(frame);
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0)
            av_frame_unref(frame);
        avcodec_free_context(&context);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    SetRate(state);
}

void BM_Front_Scalar(benchmark::State& state) { Front(state, H2FrontScalar::H2FrontDecodeCavlcI, 0); }
void BM_Front_Sse41(benchmark::State& state) { Front(state, H2FrontSse41::H2FrontDecodeCavlcI, 0); }
void BM_Front_Sse41_StopEvery1(benchmark::State& state) { Front(state, H2FrontSse41::H2FrontDecodeCavlcI, 1); }
void BM_Front_Sse41_StopEvery16(benchmark::State& state) { Front(state, H2FrontSse41::H2FrontDecodeCavlcI, 16); }
void BM_Front_Sse41_StopEvery256(benchmark::State& state) { Front(state, H2FrontSse41::H2FrontDecodeCavlcI, 256); }
void BM_Single_Sse41(benchmark::State& state) { Single(state, H2SingleSse41::H2Single_CavlcI); }
void BM_Libavcodec(benchmark::State& state) { Libavcodec(state); }

BENCHMARK(BM_Front_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41_StopEvery1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41_StopEvery16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Front_Sse41_StopEvery256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Single_Sse41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libavcodec)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.counters.count("mb_per_second"))
                mRates[run.benchmark_name()] = run.counters.at("mb_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        const auto peer = mRates.find("BM_Libavcodec");
        if (peer == mRates.end() || peer->second <= 0)
            return;
        for (const auto& [name, rate] : mRates) {
            if (name == "BM_Libavcodec")
                continue;
            std::printf("%-28s %8.0f kMB/s   libavcodec %8.0f kMB/s   ratio %.2f\n", name.c_str(), rate / 1e3,
                        peer->second / 1e3, rate / peer->second);
        }
        const auto large = mRates.find("BM_Front_Sse41");
        if (large == mRates.end() || large->second <= 0)
            return;
        for (const char* stops : {"BM_Front_Sse41_StopEvery1", "BM_Front_Sse41_StopEvery16",
                                  "BM_Front_Sse41_StopEvery256"}) {
            const auto a = mRates.find(stops);
            if (a != mRates.end())
                std::printf("%-28s vs large ring: ratio %.2f\n", stops, a->second / large->second);
        }
    }

private:
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    NoxDetectCpuFeatures();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
