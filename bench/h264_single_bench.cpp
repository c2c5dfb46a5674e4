// CAVLC I macroblocks per second of the single-pass kernels on a 1080p x264
// stream made at start-up (intra only, CAVLC, 8x8 transform), beside
// libavcodec's h264 decoder on the same file in the same process (one
// thread, loop filter skipped). Our side times the kernel calls with their
// context set-up, the pictures and slices being prepared once; theirs times
// avcodec_send_packet/avcodec_receive_frame of the same access units. Forms:
// scalar, and the SSE4.1 one with byte shuffles on and off. Prints each form's
// ratio to libavcodec.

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
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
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
        char folder[] = "/tmp/h264-single-bench-XXXXXX";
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

// Everything a caller prepares before the kernel calls.
struct Prepared {
    std::unique_ptr<CH2HostDecodeTables> tables = std::make_unique<CH2HostDecodeTables>();
    std::unique_ptr<H2IntraShuffleTable> shuffles = std::make_unique<H2IntraShuffleTable>();
    std::vector<H2HostPreparedSlice> slices;
    std::vector<std::unique_ptr<H2SliceTables>> sliceTables;
    std::unique_ptr<CH2HostPicture> picture;
    std::unique_ptr<CH2HostNeighbourArrays> arrays;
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
                picture = std::make_unique<CH2HostPicture>(slice.picWidthInMbs, int(s.sps.FrameHeightInMbs()));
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

void Ours(benchmark::State& state, int32_t (*kernel)(H2SliceContext*), bool shuffles)
{
    Prepared& p = Shared();
    H2BitReader reader{};
    H2SliceContext context{};
    for (auto _ : state) {
        for (size_t i = 0; i < p.slices.size(); ++i) {
            CH2HostSliceSetup::FillContext(p.slices[i], *p.tables, *p.sliceTables[i], *p.shuffles, *p.picture,
                                           *p.arrays, reader, context);
            if (shuffles)
                context.mFlags |= kH2FlagByteShuffles;
            else
                context.mFlags &= ~kH2FlagByteShuffles;
            if (kernel(&context) < 0)
                state.SkipWithError("a kernel failed");
        }
    }
    state.counters["mb_per_second"] =
        benchmark::Counter(double(p.macroblocks), benchmark::Counter::kIsIterationInvariantRate);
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
    state.counters["mb_per_second"] =
        benchmark::Counter(double(Shared().macroblocks), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Scalar(benchmark::State& state) { Ours(state, H2SingleScalar::H2Single_CavlcI, false); }
void BM_Sse41_Shuffles(benchmark::State& state) { Ours(state, H2SingleSse41::H2Single_CavlcI, true); }
void BM_Sse41_ByteSelection(benchmark::State& state) { Ours(state, H2SingleSse41::H2Single_CavlcI, false); }
void BM_Libavcodec(benchmark::State& state) { Libavcodec(state); }

BENCHMARK(BM_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sse41_Shuffles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sse41_ByteSelection)->Unit(benchmark::kMillisecond);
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
        for (const char* ours : {"BM_Scalar", "BM_Sse41_Shuffles", "BM_Sse41_ByteSelection"}) {
            const auto a = mRates.find(ours);
            if (a == mRates.end())
                continue;
            std::printf("%-24s %8.0f kMB/s   libavcodec %8.0f kMB/s   ratio %.2f\n", ours, a->second / 1e3,
                        peer->second / 1e3, a->second / peer->second);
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
