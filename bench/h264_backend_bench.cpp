// The H.264 back end's interpolation kernels (Mpixel/s per luma position and
// chroma kernel, 8-wide blocks of 16 luma or 8 chroma rows over a 1080p
// plane) and 8x8 inverse transforms per second, each vector form beside its
// scalar reference; and in the same run libavcodec's h264 decoder (one
// thread, loop filter skipped) on a 1080p x264 P/B stream made at start-up,
// in Mpixel/s of decoded pictures. Prints vector / scalar and kernel /
// libavcodec ratios. The reconstruction kernels run over a row of 120
// macroblocks of a 1080p picture (intra, inter from one list, bi-predicted
// with the default average; residual present), in macroblocks/s, vector
// beside scalar. Deblocking: frames/s of one synthetic 1080p frame, vector
// beside scalar; and frames/s of the kernel on the pictures of a 3 Mbit/s P
// stream as the chain's host hands them over, vector beside scalar and beside
// libavcodec's loop-filter cost (decode time with minus without the filter)
// on the same stream. The "_Turns" rows run each vector form and its scalar
// form in turns within every iteration and print the median of the turn
// ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchRateReporter.h"
#include "H264BenchStreams.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"
#include "portable-core/decoderkernels/h264common/H2DeblockMbInfo.h"
#include "portable-core/decoderkernels/h264common/H2DeblockTables.h"
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

namespace {

constexpr int kFrames = 8;
constexpr int kLumaWidth = 1920;
constexpr int kLumaHeight = 1088;
constexpr int kMargin = 32;

const std::vector<uint8_t>& Stream()
{
    static const std::vector<uint8_t> stream =
        MakeX264Stream("h264-backend-bench", kFrames, false, "--bframes 2 --ref 2");
    return stream;
}

// One 16-byte aligned block of transform coefficients.
struct alignas(16) CoefficientBlock {
    int16_t values[64];
};

// A random plane with margins and one record per block of the grid.
struct Plane {
    int stride;
    std::vector<uint8_t> samples;
    Plane(int width, int height, std::mt19937& random)
        : stride(width + 2 * kMargin), samples(size_t(stride) * size_t(height + 2 * kMargin))
    {
        for (uint8_t& s : samples)
            s = uint8_t(random());
    }
    const uint8_t* At(int x, int y) const { return samples.data() + size_t(y + kMargin) * size_t(stride) + size_t(x + kMargin); }
};

struct Blocks {
    Plane luma, cb, cr;
    std::vector<H2BackMotionRecord> lumaRecords;
    std::vector<H2BackMotionRecord> chromaRecords;
    std::vector<CoefficientBlock> coefficients;
    Blocks()
        : Blocks(std::mt19937(63))
    {
    }
    explicit Blocks(std::mt19937 random)
        : luma(kLumaWidth, kLumaHeight, random), cb(kLumaWidth / 2, kLumaHeight / 2, random),
          cr(kLumaWidth / 2, kLumaHeight / 2, random)
    {
        for (int y = 0; y < kLumaHeight; y += 16)
            for (int x = 0; x < kLumaWidth; x += 8)
                lumaRecords.push_back({luma.At(x - 2, y), nullptr, nullptr, (2u << 8) | (34u << 16), 0});
        for (int y = 0; y < kLumaHeight / 2; y += 8)
            for (int x = 0; x < kLumaWidth / 2; x += 8)
                chromaRecords.push_back({nullptr, cb.At(x, y), cr.At(x, y), 0, 3u | (5u << 3) | (2u << 8) | (16u << 16)});
        coefficients.resize(4096);
        for (CoefficientBlock& block : coefficients)
            for (int16_t& c : block.values)
                c = int16_t(int(random() % 129) - 64);
    }
};

Blocks& Shared()
{
    static Blocks blocks;
    return blocks;
}

uint32_t FormFlags(bool vector)
{
    const uint32_t detected = NoxGetCpuFeatureFlags();
    return vector ? detected : detected & ~uint32_t(NoxCpuSSSE3 | NoxCpuSSE41);
}

constexpr H2BackPredFn kLuma[16] = {
    VU_H2Lowpass_Luma_X0Y0, VU_H2Lowpass_Luma_X1Y0, VU_H2Lowpass_Luma_X2Y0, VU_H2Lowpass_Luma_X3Y0,
    VU_H2Lowpass_Luma_X0Y1, VU_H2Lowpass_Luma_X1Y1, VU_H2Lowpass_Luma_X2Y1, VU_H2Lowpass_Luma_X3Y1,
    VU_H2Lowpass_Luma_X0Y2, VU_H2Lowpass_Luma_X1Y2, VU_H2Lowpass_Luma_X2Y2, VU_H2Lowpass_Luma_X3Y2,
    VU_H2Lowpass_Luma_X0Y3, VU_H2Lowpass_Luma_X1Y3, VU_H2Lowpass_Luma_X2Y3, VU_H2Lowpass_Luma_X3Y3,
};
constexpr H2BackPredFn kChroma[4] = {VU_H2Lowpass_Chroma_Copy, VU_H2Lowpass_Chroma_H, VU_H2Lowpass_Chroma_V,
                                     VU_H2Lowpass_Chroma_HV};

void LumaPass(Blocks& blocks, int index)
{
    alignas(16) uint8_t out[8 * 16];
    const int32_t stride = blocks.luma.stride;
    for (const H2BackMotionRecord& record : blocks.lumaRecords) {
        H2BackMotionRecord r = record;
        if ((index & 3) == 0)
            r.mLumaSrc += 2;  // integer columns start at G
        kLuma[index](out, &r, stride, uint32_t(index));
        benchmark::DoNotOptimize(out);
    }
}

double LumaPixels() { return double(Shared().lumaRecords.size()) * 8 * 16; }

void Luma(benchmark::State& state, int index, bool vector)
{
    Blocks& blocks = Shared();
    CNoxCpuFeatureOverride form(FormFlags(vector));
    for (auto _ : state)
        LumaPass(blocks, index);
    state.counters["pixels_per_second"] = benchmark::Counter(LumaPixels(), benchmark::Counter::kIsIterationInvariantRate);
}

void ChromaPass(Blocks& blocks, int index)
{
    alignas(16) uint8_t out[512];
    const int32_t stride = blocks.cb.stride;
    for (const H2BackMotionRecord& record : blocks.chromaRecords) {
        kChroma[index](out, &record, stride, uint32_t(index));
        benchmark::DoNotOptimize(out);
    }
}

double ChromaPixels() { return double(Shared().chromaRecords.size()) * 2 * 8 * 8; }

void Chroma(benchmark::State& state, int index, bool vector)
{
    Blocks& blocks = Shared();
    CNoxCpuFeatureOverride form(FormFlags(vector));
    for (auto _ : state)
        ChromaPass(blocks, index);
    state.counters["pixels_per_second"] =
        benchmark::Counter(ChromaPixels(), benchmark::Counter::kIsIterationInvariantRate);
}

void TransformPass(Blocks& blocks)
{
    alignas(16) int16_t out[64];
    for (const CoefficientBlock& block : blocks.coefficients) {
        const H2LowpassTransformParams params{out, block.values};
        VU_H2Lowpass_InverseTransform8x8(&params);
        benchmark::DoNotOptimize(out);
    }
}

void Transform(benchmark::State& state, bool vector)
{
    Blocks& blocks = Shared();
    CNoxCpuFeatureOverride form(FormFlags(vector));
    for (auto _ : state)
        TransformPass(blocks);
    state.counters["transforms_per_second"] =
        benchmark::Counter(double(blocks.coefficients.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// The vector form in turns with the scalar one on the same work within every
// iteration (bench/BenchTurns.h); the counter "rate_ratio" is the vector
// form's rate over the scalar one's.
template <class Pass>
void VectorInTurns(benchmark::State& state, double items, Pass&& pass)
{
    CBenchTurns turns(state, items);
    for (auto _ : state)
        turns.Turn(
            [&] {
                CNoxCpuFeatureOverride form(FormFlags(true));
                pass();
            },
            [&] {
                CNoxCpuFeatureOverride form(FormFlags(false));
                pass();
            });
}

// One row of macroblocks in a 1080p picture for the reconstruction kernels:
// records of one kind (0 intra, 1 inter from list 0, 2 bi-predicted) with
// residual, motion records at random fractional positions of a reference
// picture of the same strides.
class ReconRow {
public:
    static constexpr int kWidthInMbs = 120;
    static constexpr int kRow = 30;
    static constexpr int32_t kLumaStride = kLumaWidth + 2 * kMargin;
    static constexpr int32_t kChromaStride = kLumaWidth / 2 + 2 * kMargin;

    explicit ReconRow(int kind)
        : mLuma(size_t(kLumaStride) * (kLumaHeight + 8)), mChroma(size_t(kChromaStride) * (kLumaHeight / 2 + 8) * 2),
          mReference(mLuma.size()), mRefChroma(mChroma.size()), mSlots(size_t(kWidthInMbs) * kH2RecordLongSlots + 64),
          mMotion(size_t(kWidthInMbs) * 8 + 64), mScratch(H2BackParams::kH2BackScratchBytes / 16),
          mShuffles(164), mNext(size_t(kWidthInMbs) * 68 + 1)
    {
        std::mt19937 random(unsigned(kind) + 5);
        for (auto* v : {&mLuma, &mChroma, &mReference, &mRefChroma})
            for (uint8_t& b : *v)
                b = uint8_t(random());
        for (Slot& m : mShuffles)
            for (uint8_t& b : m.bytes)
                b = uint8_t(random() % 13);  // any edge byte
        std::memset(&mParams, 0, sizeof(mParams));
        Describe(mParams.mbRing, reinterpret_cast<uint8_t*>(mSlots.data()), 16, int32_t(mSlots.size()));
        Describe(mParams.motionRing, reinterpret_cast<uint8_t*>(mMotion.data()), 32, int32_t(mMotion.size()));
        mParams.picture = &mPicture;
        mPicture.frameBuffers = &mBuffers;
        // Byte shuffles allowed, as a host sets on a processor that has them;
        // the scalar form's byte loop does not read the bit.
        mParams.pictureFlags = kH2BackPictureShuffle;
        H2BackPlaneSet& planes = mBuffers.planeSets[0];
        planes.lumaBase = mLuma.data() + 4 * kLumaStride + kMargin;
        planes.cbBase = mChroma.data() + 4 * kChromaStride + kMargin;
        planes.crBase = planes.cbBase + mChroma.size() / 2;
        planes.lumaStride = kLumaStride;
        planes.chromaStride = planes.crStride = kChromaStride;
        mParams.scratch = reinterpret_cast<uint8_t*>(mScratch.data());
        mParams.intraShuffleTable = reinterpret_cast<const uint8_t*>(mShuffles.data());
        mParams.widthInMbs = kWidthInMbs;
        for (size_t i = 0; i < mNext.size(); ++i)
            mNext[i] = int32_t(i + 1);
        mParams.nextMbAddr = mNext.data();
        for (int i = 0; i < 32; ++i)
            mParams.lumaPredFns[i] = kLuma[i & 15];
        for (int i = 0; i < 8; ++i)
            mParams.chromaPredFns[i] = kChroma[i & 3];

        auto* motion = reinterpret_cast<H2BackMotionRecord*>(mMotion.data());
        int slot = 0, records = 0;
        for (int mb = 0; mb < kWidthInMbs; ++mb) {
            auto* record = reinterpret_cast<H2BackMbRecord*>(mSlots.data() + slot);
            std::memset(record, 0, sizeof(*record));
            record->flags = kH2BackMbResidual;
            for (int16_t& v : record->residual.mCoefficients.mValues)
                v = int16_t(int(random() % 64) - 32);
            if (kind == 0) {
                const int type = int(random() % 3);
                record->flags |= kH2BackMbIntra | (type ? kH2BackMbIntraNxN : 0u) | uint32_t(random() % 4) << 15;
                record->cbpSummary = type == 2 ? 0x80 : 0;
                record->chromaMode = uint8_t(random() % 4);
                for (uint8_t& byte : record->intraModes)
                    byte = uint8_t(random() % 9);
            } else {
                const int lists = kind == 2 ? 2 : 1;
                const uint8_t* start = reinterpret_cast<const uint8_t*>(motion + records);
                for (int list = 0; list < lists; ++list)
                    for (int b = 0; b < 4; ++b) {
                        const int x = 16 * mb + 8 * (b & 1) + int(random() % 17) - 8;
                        const int y = 16 * kRow + 8 * (b >> 1) + int(random() % 17) - 8;
                        H2BackMotionRecord& m = motion[records++];
                        const uint32_t frac = uint32_t(random() % 16);
                        m.mLumaSrc = mReference.data() + (4 + y) * kLumaStride + kMargin + x - ((frac & 3) ? 2 : 0);
                        m.mLumaWord = (frac & 3) | (frac >> 2) << 3 | 2u << 6 | 1u << 8 | 32u << 16;
                        m.mCbSrc = mRefChroma.data() + (4 + y / 2) * kChromaStride + kMargin + x / 2;
                        m.mCrSrc = m.mCbSrc + mRefChroma.size() / 2;
                        m.mChromaWord = uint32_t(random() % 8) | uint32_t(random() % 8) << 3 | 1u << 6 | 1u << 8 | 16u << 16;
                    }
                const uint8_t* list1 = start + 32 * 4;
                record->mcList1Luma = record->mcList1Chroma = list1;
                record->mcLumaEnd = record->mcChromaEnd = start + 32 * 4 * lists;
                record->mcCoverage = kind == 2 ? 0xFFFFFF00u : 0xAAAAAA00u;
            }
            slot += kH2RecordLongSlots;
        }
        mSlotCount = slot;
        mRecordCount = records;
    }

    void Run(int32_t (*kernel)(H2BackParams*))
    {
        mParams.mbRing.readIndex = 0;
        mParams.mbRing.writeIndex = mSlotCount;
        mParams.motionRing.readIndex = 0;
        mParams.motionRing.writeIndex = mRecordCount;
        mParams.startMbAddr = kRow * kWidthInMbs;
        mParams.endMbAddr = (kRow + 1) * kWidthInMbs;
        benchmark::DoNotOptimize(kernel(&mParams));
    }

private:
    struct alignas(16) Slot {
        uint8_t bytes[16];
    };
    struct alignas(32) MotionSlot {
        uint8_t bytes[32];
    };
    static void Describe(H2BackRing& ring, uint8_t* base, int32_t slotSize, int32_t capacity)
    {
        ring.base = base;
        ring.slotSize = slotSize;
        ring.capacity = capacity;
        ring.wrapIndex = capacity;
    }

    std::vector<uint8_t> mLuma, mChroma, mReference, mRefChroma;
    std::vector<Slot> mSlots;
    std::vector<MotionSlot> mMotion;
    std::vector<Slot> mScratch, mShuffles;
    std::vector<int32_t> mNext;
    H2BackParams mParams;
    H2BackPicture mPicture{};
    H2BackFrameBuffers mBuffers{};
    int32_t mSlotCount = 0, mRecordCount = 0;
};

void ReconPass(int kind)
{
    static ReconRow rows[3] = {ReconRow(0), ReconRow(1), ReconRow(2)};
    int32_t (*const kernels[3])(H2BackParams*) = {VU_H2Back_ReconIntra, VU_H2Back_ReconInter, VU_H2Back_ReconInterAvg};
    rows[kind].Run(kernels[kind]);
}

void Reconstruct(benchmark::State& state, int kind, bool vector)
{
    CNoxCpuFeatureOverride form(FormFlags(vector));
    for (auto _ : state)
        ReconPass(kind);
    state.counters["macroblocks_per_second"] =
        benchmark::Counter(double(ReconRow::kWidthInMbs), benchmark::Counter::kIsIterationInvariantRate);
}

// One 1080p frame for the deblocking filter: P-slice macroblocks (QP 24 to
// 35, one in eight intra, sparse coefficients, two references, small
// vectors) over smooth samples, with synthetic tables that grow with the
// index as the standard's do.
class DeblockFrame {
public:
    static constexpr int kWidthInMbs = 120;
    static constexpr int kHeightInMbs = 68;
    static constexpr int kGrid = 2 * kWidthInMbs + 4;
    static constexpr int kRecordStride = (kWidthInMbs + 3) & ~1;

    DeblockFrame()
        : mLuma(size_t(kLumaWidth) * kLumaHeight), mChroma(size_t(kLumaWidth / 2) * (kLumaHeight / 2) * 2),
          mInfo(size_t(kRecordStride) * (kHeightInMbs + 2)), mRef0(size_t(kGrid) * (4 * kHeightInMbs + 8)),
          mRef1(mRef0.size()), mMv0(size_t(4 * kGrid) * (4 * kHeightInMbs + 8)), mMv1(mMv0.size())
    {
        std::mt19937 random(17);
        for (size_t i = 0; i < mLuma.size(); ++i)
            mLuma[i] = uint8_t(100 + (i / 7) % 40 + random() % 6);
        for (size_t i = 0; i < mChroma.size(); ++i)
            mChroma[i] = uint8_t(120 + (i / 5) % 20 + random() % 4);
        for (int i = 0; i < 52; ++i) {
            mTables.alphaTable[i] = uint8_t(i < 16 ? 0 : std::min(255, (i - 15) * (i - 15) / 5 + 4));
            mTables.betaTable[i] = uint8_t(i < 16 ? 0 : (i - 16) / 2 + 2);
            for (int r = 0; r < 3; ++r)
                mTables.tc0Table[r][i] = uint8_t(i < 17 ? 0 : (i - 17) * (r + 2) / 8);
        }
        for (int i = 0; i < 76; ++i)
            mTables.chromaQpTable[i] = uint8_t(std::min(39, std::max(0, i - 12)));
        for (int y = 0; y < kHeightInMbs; ++y)
            for (int x = 0; x < kWidthInMbs; ++x) {
                H2DeblockMbInfo& info = mInfo[size_t((y + 1) * kRecordStride + x + 1)];
                info.qpFlags = uint8_t((24 + random() % 12) | (random() % 8 == 0 ? 0x80 : 0));
                info.codedMask = uint16_t(random() & random() & random());
                info.sliceIndex = 0;
            }
        for (size_t i = 0; i < mRef0.size(); ++i)
            mRef0[i] = int16_t((1 + random() % 2) << 6);
        for (size_t i = 0; i < mMv0.size(); ++i)
            mMv0[i] = uint32_t(uint16_t(int(random() % 9) - 4)) << 16 | uint16_t(int(random() % 9) - 4);
        std::memset(&mPicture, 0, sizeof(mPicture));
        H2BackPlaneSet& set = mBuffers.planeSets[0];
        set.lumaBase = mLuma.data();
        set.cbBase = mChroma.data();
        set.crBase = mChroma.data() + mChroma.size() / 2;
        set.lumaStride = kLumaWidth;
        set.chromaStride = set.crStride = kLumaWidth / 2;
        set.refIdxGridL0 = mRef0.data();
        set.refIdxGridL1 = mRef1.data();
        set.motionGridL0 = mMv0.data();
        set.motionGridL1 = mMv1.data();
        set.refIdxGridStride = kGrid;
        mPicture.frameBuffers = &mBuffers;
        mPicture.filterTables = &mTables;
        mPicture.mbInfo = mInfo.data();
        mPicture.mbCount = kWidthInMbs * kHeightInMbs;
        mPicture.widthInMbs = kWidthInMbs;
        mPicture.sliceCount = 1;
        mPicture.sliceInfo[0] = {uint16_t(12 << 3 | 12 << 8), 0, 0x66};
        mPicture.refPicIdsL0 = mIds;
        mPicture.refPicIdsL1 = mIds;
        mPicture.refPicCountL0 = mPicture.refPicCountL1 = 2;
    }

    void Run() { VU_H2Deblock_FilterPicture(&mPicture); }

private:
    std::vector<uint8_t> mLuma, mChroma;
    std::vector<H2DeblockMbInfo> mInfo;
    std::vector<int16_t> mRef0, mRef1;
    std::vector<uint32_t> mMv0, mMv1;
    H2DeblockTables mTables{};
    uint32_t mIds[2] = {7, 9};
    H2BackPicture mPicture;
    H2BackFrameBuffers mBuffers{};
};

DeblockFrame& SyntheticFrame()
{
    static DeblockFrame frame;
    return frame;
}

void Deblock(benchmark::State& state, bool vector)
{
    DeblockFrame& frame = SyntheticFrame();
    CNoxCpuFeatureOverride form(FormFlags(vector));
    for (auto _ : state)
        frame.Run();
    state.counters["frames_per_second"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The stream of the deblocking comparison, for libavcodec's loop-filter
// cost and for the kernel on the stream's own records: x264 main (no 8x8
// transform, which the filter does not know), P pictures at 3 Mbit/s, whose
// QP (about 27) makes the filter's work well above the noise; at 20 Mbit/s the
// QP falls so low that hardly an edge passes the thresholds.
const std::vector<uint8_t>& FilterStream()
{
    static const std::vector<uint8_t> stream =
        MakeX264Stream("h264-deblock-bench", kFrames, true, "--profile main --no-8x8dct --bframes 0 --ref 2", 3000);
    return stream;
}

// The decode of FilterStream with and without the loop filter; the
// difference is libavcodec's loop-filter cost for that stream.
void LibavcodecFilterStream(benchmark::State& state, bool filtered)
{
    DecodeH264BenchStreamWithLibavcodec(state, FilterStream(), !filtered);
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(kFrames) * 1920 * 1080, benchmark::Counter::kIsIterationInvariantRate);
}

// FilterStream's pictures as the chain's host hands them to the filter
// (front end and back end, the host's deblocking set-up): each record with
// copies of its unfiltered planes, its grids, macroblock information, lists
// and tables. Run restores a picture's planes (untimed) and filters it, for
// every picture.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

class StreamDeblockPictures {
public:
    StreamDeblockPictures()
    {
        CH2FrontBackDecoder::Options options;
        options.byteShuffles = true;
        options.deblock = true;
        options.beforeFilter = [this](const H2BackPicture& picture) { Capture(picture); };
        CH2FrontBackDecoder decoder(options);
        std::string error;
        if (!decoder.Decode(CH2HostStream::Parse(FilterStream()), error) || mPictures.size() != size_t(kFrames)) {
            std::fprintf(stderr, "the deblocking stream did not decode: %s\n", error.c_str());
            std::abort();
        }
    }

    size_t Count() const { return mPictures.size(); }

    // Every picture filtered once, its planes restored first; the thread CPU
    // seconds of the filter calls alone.
    double RunTimed()
    {
        double seconds = 0;
        for (const auto& picture : mPictures) {
            for (Copy& copy : picture->copies)
                std::memcpy(copy.work, copy.pristine.data(), copy.pristine.size());
            const double start = ThreadSeconds();
            VU_H2Deblock_FilterPicture(&picture->record);
            seconds += ThreadSeconds() - start;
        }
        return seconds;
    }

    void Run(benchmark::State& state)
    {
        for (const auto& picture : mPictures) {
            state.PauseTiming();
            for (Copy& copy : picture->copies)
                std::memcpy(copy.work, copy.pristine.data(), copy.pristine.size());
            state.ResumeTiming();
            VU_H2Deblock_FilterPicture(&picture->record);
        }
    }

private:
    // A region some kernel input points into: a pristine copy and the
    // working copy the record points at, at the source's alignment mod 64.
    struct Copy {
        std::vector<uint8_t> pristine;
        std::vector<uint8_t> storage;
        uint8_t* work = nullptr;
    };
    struct Picture {
        H2BackPicture record;
        H2BackFrameBuffers buffers;
        H2DeblockTables tables;
        std::vector<H2DeblockMbInfo> info;
        std::vector<uint32_t> ids[2];
        std::vector<Copy> grids;   // as captured
        std::vector<Copy> copies;  // the planes, restored before each call
    };

    template <class T>
    static T* Keep(std::vector<Copy>& copies, const T* source, size_t count)
    {
        Copy copy;
        const uint8_t* from = reinterpret_cast<const uint8_t*>(source);
        copy.pristine.assign(from, from + count * sizeof(T));
        copy.storage.resize(copy.pristine.size() + 64);
        const uintptr_t offset = reinterpret_cast<uintptr_t>(from) & 63;
        uint8_t* base = copy.storage.data();
        copy.work = base + ((offset - reinterpret_cast<uintptr_t>(base)) & 63);
        std::memcpy(copy.work, copy.pristine.data(), copy.pristine.size());
        copies.push_back(std::move(copy));
        return reinterpret_cast<T*>(copies.back().work);
    }

    void Capture(const H2BackPicture& source)
    {
        auto picture = std::make_unique<Picture>();
        Picture& p = *picture;
        std::memcpy(&p.record, &source, sizeof p.record);
        p.buffers = *source.frameBuffers;
        p.tables = *source.filterTables;
        const int width = source.widthInMbs, height = source.mbCount / width;
        const size_t rowStride = size_t((width + 3) & ~1);
        p.info.assign(source.mbInfo, source.mbInfo + size_t(height + 1) * rowStride);
        for (int list = 0; list < 2; ++list) {
            const uint32_t* ids = list == 0 ? source.refPicIdsL0 : source.refPicIdsL1;
            const int32_t count = list == 0 ? source.refPicCountL0 : source.refPicCountL1;
            p.ids[list].assign(ids, ids + count);
            p.ids[list].push_back(0);  // never empty
        }
        const int set = int((source.pictureFlags >> 5) & 1) + int((source.pictureFlags >> 6) & 1);
        H2BackPlaneSet& planes = p.buffers.planeSets[set];
        const size_t g = size_t(planes.refIdxGridStride);
        // The cells the filter reads lie at and after the grids' pointers.
        const size_t refCells = (4 * size_t(height) + 2) * g + 2 * size_t(width) + 2;
        const size_t mvCells = (4 * size_t(height) + 3) * 4 * g + 4 * size_t(width) + 4;
        planes.refIdxGridL0 = Keep(p.grids, planes.refIdxGridL0, refCells);
        planes.refIdxGridL1 = Keep(p.grids, planes.refIdxGridL1, refCells);
        planes.motionGridL0 = Keep(p.grids, planes.motionGridL0, mvCells);
        planes.motionGridL1 = Keep(p.grids, planes.motionGridL1, mvCells);
        planes.lumaBase = Keep(p.copies, planes.lumaBase, size_t(planes.lumaStride) * (16 * size_t(height) - 1) + 16 * size_t(width));
        const size_t chroma = size_t(planes.chromaStride) * (8 * size_t(height) - 1) + 8 * size_t(width);
        planes.cbBase = Keep(p.copies, planes.cbBase, chroma);
        planes.crBase = Keep(p.copies, planes.crBase, chroma);
        p.record.frameBuffers = &p.buffers;
        p.record.filterTables = &p.tables;
        p.record.mbInfo = p.info.data();
        p.record.refPicIdsL0 = p.ids[0].data();
        p.record.refPicIdsL1 = p.ids[1].data();
        mPictures.push_back(std::move(picture));
    }

    std::vector<std::unique_ptr<Picture>> mPictures;
};

// Ours and the peer taking turns in every iteration, so that both see the
// same host: libavcodec decodes FilterStream with its loop filter and
// without, and the kernel (vector form) filters the stream's own pictures,
// before libavcodec in every other iteration and after it in the others;
// all in thread CPU time. The counters: libavcodec's filter cost and the
// kernel's time per frame, and their ratio (peer cost / kernel time).
void DeblockTurns(benchmark::State& state)
{
    static StreamDeblockPictures pictures;
    static CH264BenchLibavcodec peer(FilterStream());
    double filtered = 0, unfiltered = 0, kernel = 0;
    bool kernelFirst = false;
    for (auto _ : state) {
        // The kernel goes first in every other iteration.
        if (kernelFirst)
            kernel += pictures.RunTimed();
        const double start = ThreadSeconds();
        if (!peer.Decode(false))
            state.SkipWithError("avcodec_open2");
        const double middle = ThreadSeconds();
        peer.Decode(true);
        const double end = ThreadSeconds();
        filtered += middle - start;
        unfiltered += end - middle;
        if (!kernelFirst)
            kernel += pictures.RunTimed();
        kernelFirst = !kernelFirst;
    }
    const double frames = double(state.iterations()) * double(pictures.Count());
    state.counters["peer_filter_ms_a_frame"] = (filtered - unfiltered) / frames * 1e3;
    state.counters["kernel_ms_a_frame"] = kernel / frames * 1e3;
    state.counters["kernel_vs_peer"] = kernel > 0 ? (filtered - unfiltered) / kernel : 0.0;
}

void DeblockStream(benchmark::State& state, bool vector)
{
    static StreamDeblockPictures pictures;
    CNoxCpuFeatureOverride form(FormFlags(vector));
    for (auto _ : state)
        pictures.Run(state);
    state.counters["frames_per_second"] =
        benchmark::Counter(double(pictures.Count()), benchmark::Counter::kIsIterationInvariantRate);
}

// The stream's pictures filtered by the vector form and the scalar one in
// turns, in thread CPU time of the filter calls.
void DeblockStreamInTurns(benchmark::State& state)
{
    static StreamDeblockPictures pictures;
    CBenchTurns turns(state, double(pictures.Count()));
    for (auto _ : state)
        turns.TurnTimedBy(
            [&] {
                CNoxCpuFeatureOverride form(FormFlags(true));
                return pictures.RunTimed();
            },
            [&] {
                CNoxCpuFeatureOverride form(FormFlags(false));
                return pictures.RunTimed();
            });
}

void Libavcodec(benchmark::State& state)
{
    DecodeH264BenchStreamWithLibavcodec(state, Stream());
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(kFrames) * 1920 * 1080, benchmark::Counter::kIsIterationInvariantRate);
}

void Register()
{
    static const char* const kSamples[16] = {"G", "a", "b", "c", "d", "e", "f", "g",
                                             "h", "i", "j", "k", "n", "p", "q", "r"};
    static const char* const kChromaNames[4] = {"Copy", "H", "V", "HV"};
    for (int index = 0; index < 16; ++index)
        for (bool vector : {false, true}) {
            const std::string name = std::string("BM_Luma_") + kSamples[index] + (vector ? "_Vector" : "_Scalar");
            benchmark::RegisterBenchmark(name.c_str(), [index, vector](benchmark::State& s) { Luma(s, index, vector); })
                ->Unit(benchmark::kMicrosecond);
        }
    for (int index = 0; index < 4; ++index)
        for (bool vector : {false, true}) {
            const std::string name = std::string("BM_Chroma_") + kChromaNames[index] + (vector ? "_Vector" : "_Scalar");
            benchmark::RegisterBenchmark(name.c_str(), [index, vector](benchmark::State& s) { Chroma(s, index, vector); })
                ->Unit(benchmark::kMicrosecond);
        }
    for (bool vector : {false, true})
        benchmark::RegisterBenchmark(vector ? "BM_Transform_Vector" : "BM_Transform_Scalar",
                                     [vector](benchmark::State& s) { Transform(s, vector); })
            ->Unit(benchmark::kMicrosecond);
    static const char* const kReconNames[3] = {"BM_ReconIntra", "BM_ReconInter", "BM_ReconBiPred"};
    for (int kind = 0; kind < 3; ++kind)
        for (bool vector : {false, true}) {
            const std::string name = std::string(kReconNames[kind]) + (vector ? "_Vector" : "_Scalar");
            benchmark::RegisterBenchmark(name.c_str(), [kind, vector](benchmark::State& s) { Reconstruct(s, kind, vector); })
                ->Unit(benchmark::kMicrosecond);
        }
    for (bool vector : {false, true})
        benchmark::RegisterBenchmark(vector ? "BM_Deblock1080p_Vector" : "BM_Deblock1080p_Scalar",
                                     [vector](benchmark::State& s) { Deblock(s, vector); })
            ->Unit(benchmark::kMillisecond);
    for (bool vector : {false, true})
        benchmark::RegisterBenchmark(vector ? "BM_DeblockStream_Vector" : "BM_DeblockStream_Scalar",
                                     [vector](benchmark::State& s) { DeblockStream(s, vector); })
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DeblockTurns", DeblockTurns)->Unit(benchmark::kMillisecond);
    for (bool filtered : {true, false})
        benchmark::RegisterBenchmark(filtered ? "BM_LibavcodecLoopFilterOn" : "BM_LibavcodecLoopFilterOff",
                                     [filtered](benchmark::State& s) { LibavcodecFilterStream(s, filtered); })
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Libavcodec", Libavcodec)->Unit(benchmark::kMillisecond);
    // Each vector form in turns with its scalar form: "<kernel>_Turns".
    const auto turns = [](const std::string& name, auto pass, auto items) {
        benchmark::RegisterBenchmark((name + "_Turns").c_str(),
                                     [pass, items](benchmark::State& s) { VectorInTurns(s, items(), pass); })
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    };
    for (int index = 0; index < 16; ++index)
        turns(std::string("BM_Luma_") + kSamples[index], [index] { LumaPass(Shared(), index); }, LumaPixels);
    for (int index = 0; index < 4; ++index)
        turns(std::string("BM_Chroma_") + kChromaNames[index], [index] { ChromaPass(Shared(), index); },
              ChromaPixels);
    turns("BM_Transform", [] { TransformPass(Shared()); }, [] { return double(Shared().coefficients.size()); });
    for (int kind = 0; kind < 3; ++kind)
        turns(kReconNames[kind], [kind] { ReconPass(kind); }, [] { return double(ReconRow::kWidthInMbs); });
    turns("BM_Deblock1080p", [] { SyntheticFrame().Run(); }, [] { return 1.0; });
    benchmark::RegisterBenchmark("BM_DeblockStream_Turns", DeblockStreamInTurns)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

void PrintRatios(const CBenchRateReporter& reporter)
{
    const double* peer = reporter.Rate("BM_Libavcodec");
    std::printf("\n%-22s %12s %12s %8s %14s\n", "kernel", "scalar", "vector", "vec/sca", "vec/libavcodec");
    for (const auto& [name, rate] : reporter.Rates()) {
        const std::string vectorName = name;
        const size_t at = vectorName.rfind("_Vector");
        if (at == std::string::npos)
            continue;
        const std::string base = vectorName.substr(0, at);
        if (base.rfind("BM_Deblock", 0) == 0)
            continue;  // printed below, in frames/s
        const double* scalar = reporter.Rate(base + "_Scalar");
        if (scalar == nullptr || *scalar <= 0)
            continue;
        const bool recon = base.rfind("BM_Recon", 0) == 0;
        const bool transform = base == "BM_Transform" || recon;
        std::printf("%-22s %10.1f %s %10.1f %s %8.2f", base.c_str() + 3, *scalar / 1e6, transform ? "M" : "Mp", rate / 1e6,
                    transform ? "M" : "Mp", rate / *scalar);
        if (recon)
            std::printf("   (macroblocks/s)");
        else if (!transform && peer != nullptr && *peer > 0)
            std::printf(" %14.2f", rate / *peer);
        std::printf("\n");
    }
    if (peer != nullptr)
        std::printf("libavcodec (threads 1, 1080p P/B decode): %.1f Mpixel/s\n", *peer / 1e6);
    // Deblocking: frames/s of the kernel beside libavcodec's loop-filter cost
    // per frame (decode time with the filter minus without it).
    const double* filtered = reporter.Rate("BM_LibavcodecLoopFilterOn");
    const double* unfiltered = reporter.Rate("BM_LibavcodecLoopFilterOff");
    const double* deblockScalar = reporter.Rate("BM_Deblock1080p_Scalar");
    const double* deblockVector = reporter.Rate("BM_Deblock1080p_Vector");
    const double* streamScalar = reporter.Rate("BM_DeblockStream_Scalar");
    const double* streamVector = reporter.Rate("BM_DeblockStream_Vector");
    if (deblockScalar != nullptr && deblockVector != nullptr && *deblockScalar > 0)
        std::printf("deblock, synthetic frame: scalar %.1f frames/s, vector %.1f (%.2f x scalar)\n", *deblockScalar,
                    *deblockVector, *deblockVector / *deblockScalar);
    if (streamScalar != nullptr && streamVector != nullptr && *streamScalar > 0)
        std::printf("deblock, stream's pictures: scalar %.1f frames/s, vector %.1f (%.2f x scalar)\n", *streamScalar,
                    *streamVector, *streamVector / *streamScalar);
    for (const auto& [name, ratio] : reporter.Rates())
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "_Turns") == 0 && name != "BM_DeblockTurns")
            std::printf("%-26s vector in turns with scalar: %.2f x scalar (median of the turn ratios)\n",
                        name.c_str() + 3, ratio);
    if (const double* turns = reporter.Rate("BM_DeblockTurns"))
        std::printf("deblock vector on the stream, taking turns with libavcodec: %.2f x libavcodec's filter "
                    "(target 0.5 or more)\n", *turns);
    if (unfiltered != nullptr && filtered != nullptr && *filtered > 0 && *unfiltered > 0) {
        const double framePixels = 1920.0 * 1080.0;
        const double costPerFrame = framePixels / *filtered - framePixels / *unfiltered;
        std::printf("libavcodec loop filter: %.3f ms a frame (%.1f frames/s)\n", costPerFrame * 1e3,
                    costPerFrame > 0 ? 1 / costPerFrame : 0.0);
        // The same stream's pictures: the kernel's rate times libavcodec's
        // cost per frame is the ratio (1 = as fast, 0.5 = twice the time).
        if (streamScalar != nullptr)
            std::printf("deblock scalar on the stream: %.1f frames/s (%.2f x libavcodec's filter)\n", *streamScalar,
                        costPerFrame > 0 ? *streamScalar * costPerFrame : 0.0);
        if (streamVector != nullptr)
            std::printf("deblock vector on the stream: %.1f frames/s (%.2f x libavcodec's filter)\n", *streamVector,
                        costPerFrame > 0 ? *streamVector * costPerFrame : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_QUIET);
    NoxDetectCpuFeatures();
    Register();
    benchmark::Initialize(&argc, argv);
    CBenchRateReporter reporter(
        {"pixels_per_second", "transforms_per_second", "macroblocks_per_second", "frames_per_second", "kernel_vs_peer",
         "rate_ratio"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
