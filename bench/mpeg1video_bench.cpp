// The QV_MPEG1 I-slice kernels: macroblocks per second of intra-slice
// decoding of a 720x576 MPEG-1 stream of intra pictures only (made by
// libavcodec's encoder when the benchmark runs, -g 1, a moving textured
// picture) through the kernels without output (GA), with packed 4:2:2
// output (GB) and with filtered planar 4:2:0 output (GF), beside libavcodec's
// mpeg1video decoder with one thread on the same bytes. The kernels' slices
// and picture setup are taken from the host once, before timing; libavcodec
// gets the stream's pictures as packets, parsed once. Prints the ratios.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 720, kHeight = 576, kFrames = 10;

// A moving, textured 4:2:0 sequence of intra pictures encoded by libavcodec's MPEG-1 encoder.
std::vector<uint8_t> EncodeStream()
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec)
        return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    c->gop_size = 1;
    c->max_b_frames = 0;
    c->bit_rate = int64_t(kWidth) * kHeight * 25;
    c->thread_count = 1;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    std::mt19937 random(2);
    std::vector<uint8_t> noise(size_t(kWidth) * size_t(kHeight));
    for (uint8_t& n : noise)
        n = uint8_t(random() % 48);
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i <= kFrames; ++i) {
        if (i < kFrames) {
            av_frame_make_writable(frame);
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane ? kWidth / 2 : kWidth, h = plane ? kHeight / 2 : kHeight;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int sx = x + i * 3, sy = y + i;
                        const int v = plane ? 128 + ((sx / 8 + sy / 8) % 2 ? 20 : -20)
                                            : ((sx * 2 + sy) & 255) / 2 +
                                                  noise[size_t(sy % kHeight) * size_t(kWidth) + size_t(sx % kWidth)];
                        frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(v);
                    }
            }
            frame->pts = i;
            avcodec_send_frame(c, frame);
        } else {
            avcodec_send_frame(c, nullptr);
        }
        drain();
    }
    // The sequence end code, so that the last slice ends at a start code.
    const uint8_t end[4] = {0, 0, 1, 0xB7};
    out.insert(out.end(), end, end + 4);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return out;
}

const std::vector<uint8_t>& TheStream()
{
    static const std::vector<uint8_t> stream = EncodeStream();
    return stream;
}

// A slice copy as the kernels read it: the slice up to the next start code, that start code, zeros.
std::vector<uint8_t> CopyOfSlice(const uint8_t* data)
{
    size_t end = 4;
    while (!(data[end] == 0 && data[end + 1] == 0 && data[end + 2] == 1))
        ++end;
    std::vector<uint8_t> bytes(data, data + end + 4);
    bytes.resize(bytes.size() + 1024, 0);
    return bytes;
}

struct Slices {
    struct Slice {
        std::vector<uint8_t> bytes;
        int32_t bitOffset;
        int32_t row;
        int32_t quantiserScale;
        bool firstOfPicture;
    };
    MpegPictureSetup setup;
    std::vector<uint16_t> modes;
    std::array<std::array<uint16_t, 13>, 2> lists{};
    std::array<uint8_t, 256> weights{};
    std::vector<Slice> slices;
    int macroblocks = 0;
    std::unique_ptr<CMpegFrameBuffer> frame;
};

class CCapturingKernel : public IMpegSliceKernel {
public:
    explicit CCapturingKernel(Slices& out) : mOut(out) {}
    uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall& call) override
    {
        if (mOut.slices.empty()) {
            mOut.setup = s;
            mOut.modes.assign(s.qvMpeg1MacroblockModes, s.qvMpeg1MacroblockModes + 512);
            for (int l = 0; l < 2; ++l)
                std::memcpy(mOut.lists[size_t(l)].data(), s.qvMpeg1BlockLists[l], sizeof mOut.lists[0]);
            std::memcpy(mOut.weights.data(), s.weightingMatrices, 256);
        }
        const bool first = call.sliceVerticalPosition <= mLastRow || mOut.slices.empty();
        mLastRow = call.sliceVerticalPosition;
        mOut.slices.push_back({CopyOfSlice(call.data), call.bitOffset, call.sliceVerticalPosition,
                               call.quantiserScale, first});
        return QVMPEG1_RESULT_NOTHING_DECODED;
    }

private:
    Slices& mOut;
    int32_t mLastRow = 0;
};

const Slices& TheSlices()
{
    static const Slices* const slices = [] {
        auto* s = new Slices();
        CCapturingKernel kernel(*s);
        CMpegVideoHost host(kernel);
        host.Decode(TheStream());
        if (!s->slices.empty()) {
            s->frame = std::make_unique<CMpegFrameBuffer>(s->setup.mbWidth, s->setup.mbHeight, 1, 0);
            for (const auto& slice : s->slices)
                s->macroblocks += slice.firstOfPicture ? s->setup.macroblockLimit : 0;
        }
        return s;
    }();
    return *slices;
}

enum class Output { None, Packed422, Planar420Filtered };

void DecodeIntraSlices(benchmark::State& state, QVMpeg1Entry entry, Output output)
{
    const Slices& s = TheSlices();
    if (s.slices.empty()) {
        state.SkipWithError("libavcodec has no mpeg1video encoder, or its stream gave no slices");
        return;
    }
    MpegPictureSetup setup = s.setup;
    for (int c = 0; c < 3; ++c)
        setup.picturePlanes[c] = s.frame->Plane(c);
    setup.qvMpeg1BlockLists[0] = s.lists[0].data();
    setup.qvMpeg1BlockLists[1] = s.lists[1].data();
    setup.weightingMatrices = s.weights.data();
    QVMpeg1VlcTable modes{9, s.modes.data()};
    QVMpeg1PictureParams picture{};
    CQVMpeg1SliceKernelAdapter::FillPicture(setup, &modes, picture);
    // Windows of the whole picture, one spare line below.
    const int32_t width = 16 * setup.mbWidth, lines = 16 * setup.mbHeight;
    std::vector<uint8_t> planes[3];
    if (output == Output::Packed422) {
        picture.outputStride = 2 * width;
        planes[0].resize(size_t(picture.outputStride) * size_t(lines + 1) + 16);
    } else if (output == Output::Planar420Filtered) {
        picture.outputStride = width;
        picture.outputChromaStride = width / 2;
        planes[0].resize(size_t(width) * size_t(lines + 1) + 16);
        planes[1].resize(size_t(width / 2) * size_t(lines / 2 + 1) + 16);
        planes[2].resize(planes[1].size());
    }
    for (int p = 0; p < 3; ++p) {
        // Aligned to 16 for the stages' vector stores.
        uint8_t* base = planes[p].data();
        picture.outputPlanes[p] = base ? base + ((16 - reinterpret_cast<uintptr_t>(base) % 16) % 16) : nullptr;
    }
    std::vector<uint8_t> map(size_t(setup.macroblockLimit + 7) / 8);
    alignas(16) static QVMpeg1BlockBuffer buffer;
    uint32_t failed = 0;
    for (auto _ : state) {
        for (const Slices::Slice& slice : s.slices) {
            QVMpeg1BitReader reader{slice.bytes.data(), slice.bitOffset};
            QVMpeg1SliceJob job{&picture, &reader, map.data(), &buffer, slice.row, slice.quantiserScale, 0, 0};
            entry(&job);
            failed |= ~job.result & QVMPEG1_RESULT_START_CODE;
        }
        benchmark::ClobberMemory();
    }
    if (failed)
        state.SkipWithError("a slice failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * s.macroblocks);
}

void BM_IntraSlices_GA(benchmark::State& state) { DecodeIntraSlices(state, VU_QVMpeg1_DecodeISliceEntry, Output::None); }
void BM_IntraSlices_GB(benchmark::State& state)
{
    DecodeIntraSlices(state, VU_QVMpeg1_DecodeISlice_Packed422Entry, Output::Packed422);
}
void BM_IntraSlices_GF(benchmark::State& state)
{
    DecodeIntraSlices(state, VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry, Output::Planar420Filtered);
}
void BM_IntraSlices_GA_Scalar(benchmark::State& state)
{
    CNoxCpuFeatureOverride scalar(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
    DecodeIntraSlices(state, VU_QVMpeg1_DecodeISliceEntry, Output::None);
}

// libavcodec's mpeg1video decoder with one thread, the pictures split into padded packets before timing.
void BM_IntraSlices_Libavcodec(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = TheStream();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG1VIDEO);
    if (context)
        context->thread_count = 1;
    if (!codec || !context || !parser || avcodec_open2(context, codec, nullptr) < 0 || stream.empty()) {
        state.SkipWithError("libavcodec has no mpeg1video decoder");
        return;
    }
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> padded(stream);
    padded.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    for (size_t at = 0; at <= stream.size();) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser, context, &out, &outSize, padded.data() + at,
                                          int(stream.size() - at), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            packets.emplace_back(out, out + outSize);
            packets.back().resize(size_t(outSize) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        }
        if (at == stream.size())
            break;
        at += size_t(used);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t pictures = 0;
    for (auto _ : state) {
        for (const auto& p : packets) {
            packet->data = const_cast<uint8_t*>(p.data());
            packet->size = int(p.size() - AV_INPUT_BUFFER_PADDING_SIZE);
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) == 0)
                ++pictures;
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0)
            ++pictures;
        avcodec_flush_buffers(context);
    }
    state.SetItemsProcessed(pictures * int64_t((kWidth + 15) / 16) * ((kHeight + 15) / 16));
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&context);
}

BENCHMARK(BM_IntraSlices_GA);
BENCHMARK(BM_IntraSlices_GB);
BENCHMARK(BM_IntraSlices_GF);
BENCHMARK(BM_IntraSlices_GA_Scalar);
BENCHMARK(BM_IntraSlices_Libavcodec);

// Keeps each run's rate so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.counters.count("items_per_second") &&
                (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                mRates[run.run_name.function_name] = run.counters.at("items_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        for (const char* ours : {"BM_IntraSlices_GA", "BM_IntraSlices_GB", "BM_IntraSlices_GF", "BM_IntraSlices_GA_Scalar"}) {
            const auto a = mRates.find(ours);
            const auto b = mRates.find("BM_IntraSlices_Libavcodec");
            if (a == mRates.end() || b == mRates.end() || b->second <= 0)
                continue;
            std::printf("%-28s %12.4g macroblocks/s   libavcodec mpeg1video, 1 thread %12.4g/s   ratio %.2f\n", ours,
                        a->second, b->second, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
