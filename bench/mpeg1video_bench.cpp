// The QV_MPEG1 I-slice kernels: macroblocks per second of intra-slice
// decoding of a 720x576 MPEG-1 stream of intra pictures only (made by
// libavcodec's encoder when the benchmark runs, -g 1, a moving textured
// picture) through the kernels without output (GA), with packed 4:2:2
// output (GB) and with filtered planar 4:2:0 output (GF), beside libavcodec's
// mpeg1video decoder with one thread on the same bytes. The kernels' slices
// and picture setup are taken from the host once, before timing; libavcodec
// gets the stream's pictures as packets, parsed once. And frames per second
// of IPB decoding of a 720x576 stream (made by libavcodec's encoder when the
// benchmark runs: -g 12 -bf 2) through the I, P and B kernels of GA and of GC
// (with its packed window), beside libavcodec decoding the same bytes with
// one thread: every slice call recorded from the host once, before timing.
// The "Turns" runs decode with GA and with libavcodec in turns within each
// iteration (bench/BenchTurns.h). Prints the ratios.
#include "BenchRateReporter.h"
#include "BenchTurns.h"
#include "MpegBenchRecording.h"
#include "MpegBenchSlices.h"
#include "MpegVideoBenchStreams.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 720, kHeight = 576, kFrames = 10;

// A moving, textured 4:2:0 sequence of intra pictures encoded by libavcodec's MPEG-1 encoder.
const std::vector<uint8_t>& TheStream()
{
    static const std::vector<uint8_t> stream = EncodeMpegBenchStream({.codec = AV_CODEC_ID_MPEG1VIDEO,
                                                                       .width = kWidth,
                                                                       .height = kHeight,
                                                                       .frames = kFrames,
                                                                       .gopSize = 1,
                                                                       .bFrames = 0,
                                                                       .bitsPerPixel = 25,
                                                                       .chromaMotionDivisor = 1,
                                                                       .sequenceEndCode = true});
    return stream;
}

using Slices = MpegBenchSlices;

const Slices& TheSlices()
{
    static const std::unique_ptr<Slices> slices = Slices::Capture(TheStream(), true, QVMPEG1_RESULT_NOTHING_DECODED);
    return *slices;
}

enum class Output { None, Packed422, Planar420Filtered };

// The intra slices through one kernel, everything made before timing; Decode
// runs every slice once.
class CIntraRun {
public:
    CIntraRun(QVMpeg1Entry entry, Output output) : mEntry(entry), mSlices(TheSlices())
    {
        const Slices& s = mSlices;
        MpegPictureSetup setup = s.setup;
        for (int c = 0; c < 3; ++c)
            setup.picturePlanes[c] = s.frame->Plane(c);
        setup.qvMpeg1BlockLists[0] = s.lists[0].data();
        setup.qvMpeg1BlockLists[1] = s.lists[1].data();
        setup.weightingMatrices = s.weights.data();
        mModes = {9, s.modes.data()};
        CQVMpeg1SliceKernelAdapter::FillPicture(setup, &mModes, mPicture);
        // Windows of the whole picture, one spare line below.
        const int32_t width = 16 * setup.mbWidth, lines = 16 * setup.mbHeight;
        if (output == Output::Packed422) {
            mPicture.outputStride = 2 * width;
            mPlanes[0].resize(size_t(mPicture.outputStride) * size_t(lines + 1) + 16);
        } else if (output == Output::Planar420Filtered) {
            mPicture.outputStride = width;
            mPicture.outputChromaStride = width / 2;
            mPlanes[0].resize(size_t(width) * size_t(lines + 1) + 16);
            mPlanes[1].resize(size_t(width / 2) * size_t(lines / 2 + 1) + 16);
            mPlanes[2].resize(mPlanes[1].size());
        }
        for (int p = 0; p < 3; ++p) {
            // Aligned to 16 for the stages' vector stores.
            uint8_t* base = mPlanes[p].data();
            mPicture.outputPlanes[p] = base ? base + ((16 - reinterpret_cast<uintptr_t>(base) % 16) % 16) : nullptr;
        }
        mMap.resize(size_t(setup.macroblockLimit + 7) / 8);
    }
    bool Empty() const { return mSlices.slices.empty(); }
    int64_t Macroblocks() const { return mSlices.macroblocks; }
    // False when a slice did not end at its start code.
    bool Decode()
    {
        uint32_t failed = 0;
        for (const Slices::Slice& slice : mSlices.slices) {
            QVMpeg1BitReader reader{slice.bytes.data(), slice.bitOffset};
            QVMpeg1SliceJob job{&mPicture, &reader, mMap.data(), &mBuffer, slice.row, slice.quantiserScale, 0, 0};
            mEntry(&job);
            failed |= ~job.result & QVMPEG1_RESULT_START_CODE;
        }
        benchmark::ClobberMemory();
        return failed == 0;
    }

private:
    QVMpeg1Entry mEntry;
    const Slices& mSlices;
    QVMpeg1VlcTable mModes{};
    QVMpeg1PictureParams mPicture{};
    std::vector<uint8_t> mPlanes[3];
    std::vector<uint8_t> mMap;
    alignas(16) QVMpeg1BlockBuffer mBuffer;
};

void DecodeIntraSlices(benchmark::State& state, QVMpeg1Entry entry, Output output)
{
    if (TheSlices().slices.empty()) {
        state.SkipWithError("libavcodec has no mpeg1video encoder, or its stream gave no slices");
        return;
    }
    auto run = std::make_unique<CIntraRun>(entry, output);
    bool ok = true;
    for (auto _ : state)
        ok &= run->Decode();
    if (!ok)
        state.SkipWithError("a slice failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * run->Macroblocks());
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
    DecodeMpegBenchStreamWithLibavcodec(state, AV_CODEC_ID_MPEG1VIDEO, TheStream(), true);
}

// ---- IPB decoding ----

const MpegBenchRecording& TheRecording()
{
    // 25 frames, GOP 12 with two B frames.
    static const std::unique_ptr<MpegBenchRecording> recording = MpegBenchRecording::Record(
        EncodeMpegBenchStream({.codec = AV_CODEC_ID_MPEG1VIDEO, .width = kWidth, .height = kHeight}));
    return *recording;
}

// Every recorded slice call through the I, P and B kernels of a group, the
// pictures' parameters made before timing; Decode runs the stream once.
class CIpbRun {
public:
    CIpbRun(const QVMpeg1Entry (&entries)[3], bool packed) : mEntries(entries), mRecording(TheRecording())
    {
        const MpegBenchRecording& r = mRecording;
        // The packed window of the whole picture, one spare line below.
        const int32_t width = 16 * r.pictures[0].setup.mbWidth, lines = 16 * r.pictures[0].setup.mbHeight;
        mWindow.resize(packed ? size_t(2 * width) * size_t(lines + 1) + 16 : 0);
        uint8_t* windowStart =
            packed ? mWindow.data() + (16 - reinterpret_cast<uintptr_t>(mWindow.data()) % 16) % 16 : nullptr;
        mModes.resize(r.pictures.size());
        mPictures.resize(r.pictures.size());
        for (size_t k = 0; k < r.pictures.size(); ++k) {
            mModes[k] = {9, r.pictures[k].setup.qvMpeg1MacroblockModes};
            mPictures[k] = {};
            CQVMpeg1SliceKernelAdapter::FillPicture(r.pictures[k].setup, &mModes[k], mPictures[k]);
            mPictures[k].outputPlanes[0] = windowStart;
            mPictures[k].outputStride = packed ? 2 * width : 0;
        }
        mMap.resize(size_t(r.pictures[0].setup.macroblockLimit + 7) / 8);
    }
    int Displayed() const { return mRecording.displayed; }
    // False when a slice did not end at its start code.
    bool Decode()
    {
        uint32_t failed = 0;
        for (const MpegBenchRecording::Slice& slice : mRecording.slices) {
            QVMpeg1PictureParams& picture = mPictures[slice.picture];
            QVMpeg1BitReader reader{slice.call.data, slice.call.bitOffset};
            QVMpeg1SliceJob job{&picture, &reader, mMap.data(), &mBuffer, slice.call.sliceVerticalPosition,
                                slice.call.quantiserScale, 0, 0};
            mEntries[int(mRecording.pictures[slice.picture].setup.kind)](&job);
            failed |= ~job.result & QVMPEG1_RESULT_START_CODE;
        }
        benchmark::ClobberMemory();
        return failed == 0;
    }

private:
    const QVMpeg1Entry (&mEntries)[3];
    const MpegBenchRecording& mRecording;
    std::vector<uint8_t> mWindow;
    std::vector<QVMpeg1VlcTable> mModes;
    std::vector<QVMpeg1PictureParams> mPictures;
    std::vector<uint8_t> mMap;
    alignas(16) QVMpeg1BlockBuffer mBuffer;
};

void DecodePictures(benchmark::State& state, const QVMpeg1Entry (&entries)[3], bool packed)
{
    if (TheRecording().slices.empty()) {
        state.SkipWithError("libavcodec has no mpeg1video encoder, or its stream gave no slices");
        return;
    }
    auto run = std::make_unique<CIpbRun>(entries, packed);
    bool ok = true;
    for (auto _ : state)
        ok &= run->Decode();
    if (!ok)
        state.SkipWithError("a slice failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * run->Displayed());
}

void BM_IPB_GA(benchmark::State& state)
{
    static const QVMpeg1Entry entries[3] = {VU_QVMpeg1_DecodeISliceEntry, VU_QVMpeg1_DecodePSliceEntry,
                                            VU_QVMpeg1_DecodeBSliceEntry};
    DecodePictures(state, entries, false);
}
void BM_IPB_GC(benchmark::State& state)
{
    static const QVMpeg1Entry entries[3] = {VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry,
                                            VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry,
                                            VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry};
    DecodePictures(state, entries, true);
}
void BM_IPB_Libavcodec(benchmark::State& state)
{
    DecodeMpegBenchStreamWithLibavcodec(state, AV_CODEC_ID_MPEG1VIDEO, TheRecording().stream, false);
}

// GA and libavcodec in turns (bench/BenchTurns.h), on the intra stream and on the IPB stream.
template <class Run>
void InTurns(benchmark::State& state, Run& run, const std::vector<uint8_t>& stream, double items)
{
    CMpegBenchLibavcodec peer(AV_CODEC_ID_MPEG1VIDEO, stream);
    if (!peer.Error().empty()) {
        state.SkipWithError(peer.Error().c_str());
        return;
    }
    bool ok = true;
    CBenchTurns turns(state, items);
    for (auto _ : state)
        turns.Turn([&] { ok &= run.Decode(); }, [&] { peer.Decode(); });
    if (!ok)
        state.SkipWithError("a slice failed");
}
void BM_IntraSlices_GA_Turns(benchmark::State& state)
{
    if (TheSlices().slices.empty()) {
        state.SkipWithError("libavcodec has no mpeg1video encoder, or its stream gave no slices");
        return;
    }
    auto run = std::make_unique<CIntraRun>(VU_QVMpeg1_DecodeISliceEntry, Output::None);
    InTurns(state, *run, TheStream(), double(run->Macroblocks()));
}
void BM_IPB_GA_Turns(benchmark::State& state)
{
    static const QVMpeg1Entry entries[3] = {VU_QVMpeg1_DecodeISliceEntry, VU_QVMpeg1_DecodePSliceEntry,
                                            VU_QVMpeg1_DecodeBSliceEntry};
    if (TheRecording().slices.empty()) {
        state.SkipWithError("libavcodec has no mpeg1video encoder, or its stream gave no slices");
        return;
    }
    auto run = std::make_unique<CIpbRun>(entries, false);
    InTurns(state, *run, TheRecording().stream, double(run->Displayed()));
}

BENCHMARK(BM_IntraSlices_GA);
BENCHMARK(BM_IntraSlices_GB);
BENCHMARK(BM_IntraSlices_GF);
BENCHMARK(BM_IntraSlices_GA_Scalar);
BENCHMARK(BM_IntraSlices_Libavcodec);
BENCHMARK(BM_IPB_GA);
BENCHMARK(BM_IPB_GC);
BENCHMARK(BM_IPB_Libavcodec);
BENCHMARK(BM_IntraSlices_GA_Turns)->UseManualTime();
BENCHMARK(BM_IPB_GA_Turns)->UseManualTime();

void PrintRatios(const CBenchRateReporter& reporter)
{
    const double* peer = reporter.Rate("BM_IntraSlices_Libavcodec");
    for (const char* ours : {"BM_IntraSlices_GA", "BM_IntraSlices_GB", "BM_IntraSlices_GF", "BM_IntraSlices_GA_Scalar"}) {
        const double* rate = reporter.Rate(ours);
        if (rate == nullptr || peer == nullptr || *peer <= 0)
            continue;
        std::printf("%-28s %12.4g macroblocks/s   libavcodec mpeg1video, 1 thread %12.4g/s   ratio %.2f\n", ours, *rate,
                    *peer, *rate / *peer);
    }
    const double* ipbPeer = reporter.Rate("BM_IPB_Libavcodec");
    for (const char* ours : {"BM_IPB_GA", "BM_IPB_GC"}) {
        const double* rate = reporter.Rate(ours);
        if (rate == nullptr || ipbPeer == nullptr || *ipbPeer <= 0)
            continue;
        std::printf("%-28s %12.4g frames/s   libavcodec mpeg1video, 1 thread %12.4g/s   ratio %.2f\n", ours, *rate,
                    *ipbPeer, *rate / *ipbPeer);
    }
    for (const char* turns : {"BM_IntraSlices_GA_Turns", "BM_IPB_GA_Turns"})
        if (const double* ratio = reporter.Rate(turns))
            std::printf("%-28s in turns with libavcodec: rate ratio %.2f\n", turns, *ratio);
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    benchmark::Initialize(&argc, argv);
    CBenchRateReporter reporter({"items_per_second", "rate_ratio"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
