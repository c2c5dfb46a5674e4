// The MPEG-2 slice kernels: inverse DCT blocks per second, SSE4.1 beside the
// scalar reference; and macroblocks per second of intra-slice decoding
// (Mpeg2SliceIMap, both forms) of the SD 4:2:2 intra fixture beside
// libavcodec's mpeg2video decoder with one thread on the same bytes; and
// frames per second of P/B decoding of 720x576 and 1920x1080 streams (made by
// libavcodec's encoder when the benchmark runs: -g 12 -bf 2, a moving
// textured picture) through the kernels of group 1, Uyvy and PlanarFiltered
// (SSE4.1), beside libavcodec decoding the same bytes with one thread. The
// kernels' slices and picture setups are taken from the host once, before
// timing; libavcodec gets the stream's pictures as packets, parsed once.
// Prints the ratios.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kStream = std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/decoderkernels/mpeg2-720x576-422-intra.m2v";

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool HasSse41() { return (NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0; }

// ---- Inverse DCT ----

struct IdctInput {
    MpegIdctConstantValues values = MpegVideoLookupTables::IdctConstants();
    MpegIdctOperands operands{};
    std::vector<std::array<int16_t, 64>> blocks;
    IdctInput()
    {
        for (int r = 0; r < 8; ++r)
            operands.rowRounders[r] = values.rowRounders[r];
        operands.columnConstants[0] = values.tan1;
        operands.columnConstants[1] = values.tan2;
        operands.columnConstants[2] = values.tan3MinusOne;
        operands.columnConstants[3] = values.cos4MinusOne;
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 4; ++v)
                operands.rowTables[t][v] = values.rowTables[t][v];
        // Blocks as the decoder leaves them: a DC and a few low-frequency coefficients.
        std::mt19937 random(69);
        blocks.resize(1024);
        for (auto& b : blocks) {
            b.fill(0);
            b[0] = int16_t(1024 + int(random() % 1024) - 512);
            for (int i = 0; i < 6; ++i)
                b[random() % 24] = int16_t(int(random() % 400) - 200);
        }
    }
};

const IdctInput& Idct()
{
    static const IdctInput input;
    return input;
}

void RunIdct(benchmark::State& state, void (*transform)(int16_t*, const MpegIdctOperands&))
{
    const IdctInput& in = Idct();
    alignas(16) int16_t block[64];
    size_t next = 0;
    for (auto _ : state) {
        std::memcpy(block, in.blocks[next].data(), sizeof block);
        transform(block, in.operands);
        benchmark::DoNotOptimize(block);
        next = (next + 1) & 1023;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_InverseDct_Sse41(benchmark::State& state)
{
    if (!HasSse41()) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    RunIdct(state, MpegInverseDctSse41);
}

void BM_InverseDct_Scalar(benchmark::State& state) { RunIdct(state, MpegInverseDctScalar); }

// ---- Intra-slice decoding ----

// A slice copy the host hands over, as the kernels read it: the slice up to
// the next start code, that start code, then zero padding.
std::vector<uint8_t> CopyOfSlice(const uint8_t* data)
{
    size_t end = 4;
    while (!(data[end] == 0 && data[end + 1] == 0 && data[end + 2] == 1))
        ++end;
    std::vector<uint8_t> bytes(data, data + end + 4);
    bytes.resize(bytes.size() + 1024, 0);
    return bytes;
}

// The fixture's slices as the host hands them over, with the picture's tables copied out.
struct Slices {
    struct Slice {
        std::vector<uint8_t> bytes;  // the host's slice copy: slice, next start code, zeros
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
            mOut.modes.assign(s.macroblockModes, s.macroblockModes + 512);
            for (int l = 0; l < 2; ++l)
                std::memcpy(mOut.lists[size_t(l)].data(), s.blockLists[l], sizeof mOut.lists[0]);
            std::memcpy(mOut.weights.data(), s.weightingMatrices, 256);
        }
        std::vector<uint8_t> bytes = CopyOfSlice(call.data);
        const bool first = call.sliceVerticalPosition <= mLastRow || mOut.slices.empty();
        mLastRow = call.sliceVerticalPosition;
        mOut.slices.push_back({std::move(bytes), call.bitOffset, call.sliceVerticalPosition, call.quantiserScale, first});
        return kMpeg2ResultNoMacroblock;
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
        host.Decode(ReadFile(kStream));
        s->frame = std::make_unique<CMpegFrameBuffer>(s->setup.mbWidth, s->setup.mbHeight, 1, 0);
        for (const auto& slice : s->slices)
            s->macroblocks += slice.firstOfPicture ? s->setup.macroblockLimit : 0;
        return s;
    }();
    return *slices;
}

void BM_IntraSlices_Mpeg2SliceIMap(benchmark::State& state, bool simd)
{
    if (simd && !HasSse41()) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    const Slices& s = TheSlices();
    if (s.slices.empty()) {
        state.SkipWithError("the fixture gave no slices");
        return;
    }
    CNoxCpuFeatureOverride form(simd ? NoxCpuInfo.featureFlags : NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
    MpegPictureSetup setup = s.setup;
    for (int c = 0; c < 3; ++c)
        setup.picturePlanes[c] = s.frame->Plane(c);
    setup.macroblockModes = s.modes.data();
    const BlockDescriptor* lists[2] = {s.lists[0].data(), s.lists[1].data()};
    setup.weightingMatrices = s.weights.data();
    MacroblockModeTable modes{9, s.modes.data()};
    Mpeg2PictureContext context{};
    CMpeg2SliceKernelAdapter::FillContext(setup, &modes, lists, context);
    std::vector<uint8_t> map(size_t(setup.macroblockLimit + 7) / 8);
    alignas(16) Mpeg2SliceWork work;
    uint32_t failed = 0;
    for (auto _ : state) {
        for (const Slices::Slice& slice : s.slices) {
            KernelBitCursor cursor{slice.bytes.data(), slice.bitOffset};
            Mpeg2SliceParams params{&context, &cursor, map.data(), &work, slice.row, slice.quantiserScale, 0, 0};
            failed |= ~Mpeg2SliceIMapEntry(&params) & kMpeg2ResultEndedAtStartCode;
        }
        benchmark::ClobberMemory();
    }
    if (failed)
        state.SkipWithError("a slice failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * s.macroblocks);
}

void BM_IntraSlices_Mpeg2SliceIMap_Sse41(benchmark::State& state) { BM_IntraSlices_Mpeg2SliceIMap(state, true); }
void BM_IntraSlices_Mpeg2SliceIMap_Scalar(benchmark::State& state) { BM_IntraSlices_Mpeg2SliceIMap(state, false); }

// libavcodec's mpeg2video decoder with one thread on a stream, its pictures
// split into padded packets once, before timing. Items: pictures, or
// macroblocks when perMacroblock.
void LibavcodecDecode(benchmark::State& state, const std::vector<uint8_t>& stream, bool perMacroblock)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec || !context || !parser || avcodec_open2(context, codec, nullptr) < 0 || stream.empty()) {
        state.SkipWithError("libavcodec has no mpeg2video decoder");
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
    const int64_t macroblocks = int64_t((context->width + 15) / 16) * ((context->height + 15) / 16);
    state.SetItemsProcessed(perMacroblock ? pictures * macroblocks : pictures);
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&context);
}

void BM_IntraSlices_Libavcodec(benchmark::State& state) { LibavcodecDecode(state, ReadFile(kStream), true); }

// ---- P/B decoding ----

// A moving, textured 4:2:0 sequence encoded by libavcodec: 25 frames, GOP 12 with two B frames.
std::vector<uint8_t> EncodeStream(int width, int height)
{
    std::vector<uint8_t> out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, 25};
    c->framerate = {25, 1};
    c->gop_size = 12;
    c->max_b_frames = 2;
    c->bit_rate = int64_t(width) * height * 12;
    c->thread_count = 1;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    std::mt19937 random(2);
    std::vector<uint8_t> noise(size_t(width + 64) * size_t(height + 64));
    for (uint8_t& n : noise)
        n = uint8_t(random() % 48);
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i <= 25; ++i) {
        if (i < 25) {
            av_frame_make_writable(frame);
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int sx = x + i * 3 / (plane ? 2 : 1), sy = y + i / (plane ? 2 : 1);
                        const int v = plane ? 128 + ((sx / 8 + sy / 8) % 2 ? 20 : -20)
                                            : ((sx * 2 + sy) & 255) / 2 + noise[size_t(sy % height) * size_t(width) + size_t(sx % width)];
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
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return out;
}

// Every slice call of a stream with its picture's setup, the tables copied
// out of the host and the frame buffers replaced by the recording's own.
struct Recording {
    struct Picture {
        MpegPictureSetup setup;
        std::vector<uint16_t> modes;
        std::array<std::array<uint16_t, 13>, 2> lists{};
        std::array<uint8_t, 256> weights{};
        int frame = 0;                    // index of the buffer written
        int references[2][2][3] = {};     // buffer of each reference pointer, and its offset below
        ptrdiff_t offsets[2][2][3] = {};
    };
    struct Slice {
        size_t picture;
        std::vector<uint8_t> bytes;
        MpegSliceCall call;
    };
    std::vector<uint8_t> stream;
    std::vector<Picture> pictures;
    std::vector<Slice> slices;
    std::vector<std::unique_ptr<CMpegFrameBuffer>> frames;
    int displayed = 0;
};

class CRecordingKernel : public IMpegSliceKernel {
public:
    explicit CRecordingKernel(Recording& out) : mOut(out) {}
    uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall& call) override
    {
        if (mOut.pictures.empty() || s.picturePlanes[0] != mLastPlane || s.pictureStructure != mLastStructure ||
            call.sliceVerticalPosition <= mLastRow) {
            Recording::Picture p;
            p.setup = s;
            p.modes.assign(s.macroblockModes, s.macroblockModes + 512);
            for (int l = 0; l < 2; ++l)
                std::memcpy(p.lists[size_t(l)].data(), s.blockLists[l], sizeof p.lists[0]);
            std::memcpy(p.weights.data(), s.weightingMatrices, 256);
            p.frame = BufferOf(s.picturePlanes[0], s);
            for (int d = 0; d < 2; ++d)
                for (int f = 0; f < 2; ++f)
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t* r = s.referencePlanes[d][f][c];
                        p.references[d][f][c] = -1;
                        for (size_t k = 0; r && k < mBases.size(); ++k) {
                            const ptrdiff_t offset = r - mBases[k][c];
                            if (offset >= 0 && offset <= (c ? s.chromaPitch : s.lumaPitch)) {
                                p.references[d][f][c] = int(k);
                                p.offsets[d][f][c] = offset;
                            }
                        }
                    }
            mOut.pictures.push_back(std::move(p));
        }
        mLastPlane = s.picturePlanes[0];
        mLastStructure = s.pictureStructure;
        mLastRow = call.sliceVerticalPosition;
        mOut.slices.push_back({mOut.pictures.size() - 1, CopyOfSlice(call.data), call});
        return kMpeg2ResultNoMacroblock;
    }

private:
    int BufferOf(const uint8_t* plane, const MpegPictureSetup& s)
    {
        for (size_t k = 0; k < mBases.size(); ++k)
            if (mBases[k][0] == plane)
                return int(k);
        mBases.push_back({s.picturePlanes[0], s.picturePlanes[1], s.picturePlanes[2]});
        return int(mBases.size() - 1);
    }

    Recording& mOut;
    std::vector<std::array<const uint8_t*, 3>> mBases;
    const uint8_t* mLastPlane = nullptr;
    int mLastStructure = 0;
    int32_t mLastRow = 0;
};

const Recording& RecordingOf(int width, int height)
{
    static std::map<int, std::unique_ptr<Recording>> recordings;
    std::unique_ptr<Recording>& r = recordings[width];
    if (!r) {
        r = std::make_unique<Recording>();
        r->stream = EncodeStream(width, height);
        CRecordingKernel kernel(*r);
        CMpegVideoHost host(kernel);
        host.Decode(r->stream);
        r->displayed = int(host.Frames().size());
        int buffers = 0;
        for (const auto& p : r->pictures)
            buffers = std::max(buffers, p.frame + 1);
        if (!r->pictures.empty())
            for (int k = 0; k < buffers; ++k)
                r->frames.push_back(std::make_unique<CMpegFrameBuffer>(r->pictures[0].setup.mbWidth,
                                                                        r->pictures[0].setup.mbHeight, 1, 1));
        // The recording's own setups: its frame buffers and its copies of the tables.
        for (auto& p : r->pictures) {
            for (int c = 0; c < 3; ++c)
                p.setup.picturePlanes[c] = r->frames[size_t(p.frame)]->Plane(c);
            for (int d = 0; d < 2; ++d)
                for (int f = 0; f < 2; ++f)
                    for (int c = 0; c < 3; ++c)
                        p.setup.referencePlanes[d][f][c] =
                            p.references[d][f][c] < 0 ? nullptr
                                                      : r->frames[size_t(p.references[d][f][c])]->Plane(c) + p.offsets[d][f][c];
            p.setup.macroblockModes = p.modes.data();
            p.setup.blockLists[0] = p.lists[0].data();
            p.setup.blockLists[1] = p.lists[1].data();
            p.setup.weightingMatrices = p.weights.data();
        }
        for (auto& slice : r->slices)
            slice.call.data = slice.bytes.data();
    }
    return *r;
}

void PredictedDecode(benchmark::State& state, int width, int height, int group)
{
    if (!HasSse41()) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    const Recording& r = RecordingOf(width, height);
    if (r.slices.empty()) {
        state.SkipWithError("libavcodec made no stream");
        return;
    }
    CMpeg2SliceKernelAdapter kernel(group, group == 1);
    uint32_t failed = 0;
    for (auto _ : state) {
        for (const Recording::Slice& slice : r.slices)
            failed |= ~kernel.DecodeSlice(r.pictures[slice.picture].setup, slice.call) & kMpeg2ResultEndedAtStartCode;
        benchmark::ClobberMemory();
    }
    if (failed)
        state.SkipWithError("a slice failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * r.displayed);
}

void PredictedLibavcodec(benchmark::State& state, int width, int height)
{
    LibavcodecDecode(state, RecordingOf(width, height).stream, false);
}

void BM_PB720x576_Group1(benchmark::State& state) { PredictedDecode(state, 720, 576, 1); }
void BM_PB720x576_Uyvy(benchmark::State& state) { PredictedDecode(state, 720, 576, 2); }
void BM_PB720x576_PlanarFiltered(benchmark::State& state) { PredictedDecode(state, 720, 576, 6); }
void BM_PB720x576_Libavcodec(benchmark::State& state) { PredictedLibavcodec(state, 720, 576); }
void BM_PB1920x1080_Group1(benchmark::State& state) { PredictedDecode(state, 1920, 1080, 1); }
void BM_PB1920x1080_Uyvy(benchmark::State& state) { PredictedDecode(state, 1920, 1080, 2); }
void BM_PB1920x1080_PlanarFiltered(benchmark::State& state) { PredictedDecode(state, 1920, 1080, 6); }
void BM_PB1920x1080_Libavcodec(benchmark::State& state) { PredictedLibavcodec(state, 1920, 1080); }

BENCHMARK(BM_InverseDct_Sse41);
BENCHMARK(BM_InverseDct_Scalar);
BENCHMARK(BM_IntraSlices_Mpeg2SliceIMap_Sse41);
BENCHMARK(BM_IntraSlices_Mpeg2SliceIMap_Scalar);
BENCHMARK(BM_IntraSlices_Libavcodec);
BENCHMARK(BM_PB720x576_Group1);
BENCHMARK(BM_PB720x576_Uyvy);
BENCHMARK(BM_PB720x576_PlanarFiltered);
BENCHMARK(BM_PB720x576_Libavcodec);
BENCHMARK(BM_PB1920x1080_Group1);
BENCHMARK(BM_PB1920x1080_Uyvy);
BENCHMARK(BM_PB1920x1080_PlanarFiltered);
BENCHMARK(BM_PB1920x1080_Libavcodec);

// Keeps each run's rate so that the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Single runs, or the median of repeated ones.
        for (const Run& run : runs)
            if (run.counters.count("items_per_second") &&
                (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                mRates[run.run_name.function_name] = run.counters.at("items_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_InverseDct_Sse41", "BM_InverseDct_Scalar"},
            {"BM_IntraSlices_Mpeg2SliceIMap_Sse41", "BM_IntraSlices_Libavcodec"},
            {"BM_IntraSlices_Mpeg2SliceIMap_Scalar", "BM_IntraSlices_Libavcodec"},
            {"BM_PB720x576_Group1", "BM_PB720x576_Libavcodec"},
            {"BM_PB720x576_Uyvy", "BM_PB720x576_Libavcodec"},
            {"BM_PB720x576_PlanarFiltered", "BM_PB720x576_Libavcodec"},
            {"BM_PB1920x1080_Group1", "BM_PB1920x1080_Libavcodec"},
            {"BM_PB1920x1080_Uyvy", "BM_PB1920x1080_Libavcodec"},
            {"BM_PB1920x1080_PlanarFiltered", "BM_PB1920x1080_Libavcodec"}};
        for (const auto& [ours, peer] : pairs) {
            const auto a = mRates.find(ours);
            const auto b = mRates.find(peer);
            if (a == mRates.end() || b == mRates.end() || b->second <= 0)
                continue;
            std::printf("%-38s %12.4g/s   %-28s %12.4g/s   ratio %.2f\n", ours, a->second, peer, b->second,
                        a->second / b->second);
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
