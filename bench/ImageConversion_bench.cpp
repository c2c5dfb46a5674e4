/*
 * Times the picture converter and its kernels against libyuv, swscale, memcpy or a sibling kernel,
 * with the main contenders measured in the same iteration so that they see the same load. A
 * benchmark builds its pictures, wraps each side in a lambda and passes them to TimeInTurns or
 * TimeRotating, or keeps its own clocks, and then stores the means as counters. The time the
 * benchmark library itself reports covers all sides together, so the counters hold the results.
 * Tables of MatrixCase feed RunBesidePeers, with a benchmark argument as the row. libyuv's CPU
 * mask is shared by the whole process, so whoever narrows it must widen it again.
 */
#include <benchmark/benchmark.h>

#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <functional>
#include <vector>
#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/converter/QVBasicConverterRegistry.h"
#include "portable-core/imageconversion/kernels/Convert420PlanarToRGB32.h"
#include "portable-core/imageconversion/kernels/MatrixRows.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/RepackRows.h"
#include "portable-core/imageconversion/kernels/ResampleRows.h"
#include "portable-core/imageconversion/kernels/RotateRows.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "ImageConversionChain.h"
#include "tests/support/imageconversion/CTestMulHighMatrix.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 4:2:0 source and a 32-bit destination of one size, 64-byte aligned and
// tightly packed, with random picture content.
struct Pictures {
    CImageBufferSpec source;
    CImageBufferSpec destination;
    // Both blocks are owned here, and the plane pointers inside the two specs point into them, so
    // a spec must not be used after its Pictures is gone.
    uint8_t* sourceBlock = nullptr;
    uint8_t* destinationBlock = nullptr;

    Pictures(int32_t width, int32_t height, int32_t format)
    {
        source.mFormat = {k420Planar, kComponentOrderNormal};
        source.mWidth = width;
        source.mHeight = height;
        source.mPixelAspectRatio = 1;
        destination.mFormat = {format, kComponentOrderNormal};
        destination.mWidth = width;
        destination.mHeight = height;
        // The sizes follow from the format and the dimensions, so those are set first. The same 6
        // goes to the size and to the plane assignment, so that the layout fits the block.
        const uint32_t sourceSize = source.GetAdjacentAllocationSize(6);
        const uint32_t destinationSize = destination.GetAdjacentAllocationSize(6);
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up:
        // 100 bytes become 128, and 128 stay 128.
        sourceBlock = static_cast<uint8_t*>(std::aligned_alloc(64, (sourceSize + 63) / 64 * 64));
        destinationBlock = static_cast<uint8_t*>(std::aligned_alloc(64, (destinationSize + 63) / 64 * 64));
        CImageBufferSpec::AssignAdjacentPlanes(source, sourceBlock, 6);
        CImageBufferSpec::AssignAdjacentPlanes(destination, destinationBlock, 6);
        // The fixed seed gives the same picture in every run, so that timings of different runs
        // rest on the same input.
        std::mt19937 random(1);
        for (uint32_t i = 0; i < sourceSize; ++i)
            sourceBlock[i] = static_cast<uint8_t>(random());
        // Writing the destination once brings its pages into memory before the clock starts;
        // otherwise the first conversion would also pay for the page faults.
        std::memset(destinationBlock, 0, destinationSize);
    }
    ~Pictures()
    {
        std::free(sourceBlock);
        std::free(destinationBlock);
    }
    // A copied object would hold the same two blocks, and both destructors would free them.
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;
};

using LibyuvI420ToRGB32 = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int,
                                  int);

// One 32-bit byte order with libyuv's function for it. The benchmark uses one argument both as the
// index into kPeers and, cast, as the QVRGB32Order of our kernel, so the rows of kPeers have to
// stay in the order of that enumeration; a swapped row would set two different conversions beside
// each other.
struct Peer {
    int32_t format;
    const char* name;
    LibyuvI420ToRGB32 function;
};

// Our ARGB (A, R, G, B in memory) is libyuv's "BGRA", our BGRA its "ARGB",
// our RGBA its "ABGR".
const Peer kPeers[3] = {{kARGB, "I420ToBGRA", &libyuv::I420ToBGRA},
                        {kBGRA, "I420ToARGB", &libyuv::I420ToARGB},
                        {kRGBA, "I420ToABGR", &libyuv::I420ToABGR}};

double Milliseconds(Clock::duration d, benchmark::IterationCount n)
{
    // The division is done in floating point, so fractions survive: 30 ms over 4 iterations give
    // 7.5 ms.
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(n);
}

// The mean milliseconds per iteration of ours, the peer and the copy.
struct TurnTimes {
    // Callers take this struct apart by position with structured bindings, so the order ours,
    // peer, copy is part of the contract. Swapping two fields would still compile and would
    // exchange the reported numbers.
    double ours;
    double peer;
    double copy;
};

// Runs ours and the peer in every iteration, taking turns at going first so
// that neither always finds the caches cleared by the copy, then memcpy of
// copyBytes between two 64-byte aligned blocks.
template <class RunOurs, class RunPeer>
TurnTimes TimeInTurns(benchmark::State& state, const RunOurs& runOurs, const RunPeer& runPeer, size_t copyBytes)
{
    // Rounded up to whole 64-byte units for aligned_alloc; only copyBytes of the block are ever
    // written or copied.
    const size_t blockBytes = (copyBytes + 63) / 64 * 64;
    uint8_t* copyFrom = static_cast<uint8_t*>(std::aligned_alloc(64, blockBytes));
    uint8_t* copyTo = static_cast<uint8_t*>(std::aligned_alloc(64, blockBytes));
    // Both blocks are written before the loop, so that the first timed memcpy neither takes page
    // faults nor reads from pages that have no memory of their own yet.
    std::memset(copyFrom, 1, copyBytes);
    std::memset(copyTo, 0, copyBytes);
    Clock::duration ours{};
    Clock::duration library{};
    Clock::duration copy{};
    bool oursFirst = true;
    for (auto _ : state) {
        // Three clock readings split the iteration into two spans: start to middle belongs to
        // whichever side goes first, middle to end to the other. The same reading closes one span
        // and opens the next, so nothing falls between them.
        const Clock::time_point start = Clock::now();
        // Both callables have to return void (or at least one common type), as they are the two
        // arms of a conditional expression.
        oursFirst ? runOurs() : runPeer();
        const Clock::time_point middle = Clock::now();
        oursFirst ? runPeer() : runOurs();
        const Clock::time_point end = Clock::now();
        // The copy stays last in every iteration. It pushes the pictures out of the caches for the
        // side that starts the next iteration, and alternating the starter shares that cost
        // between the two.
        std::memcpy(copyTo, copyFrom, copyBytes);
        // The barrier stands before the clock is read, so that the compiler cannot move pending
        // writes out of the timed span.
        benchmark::ClobberMemory();
        copy += Clock::now() - end;
        // Assigns the spans to their owners. With readings at 0, 3 and 5 ms and ours first, ours
        // gains 3 ms and the peer 2 ms; with the peer first, the same readings give the peer 3 ms
        // and ours 2 ms.
        ours += oursFirst ? middle - start : end - middle;
        library += oursFirst ? end - middle : middle - start;
        oursFirst = !oursFirst;
    }
    std::free(copyFrom);
    std::free(copyTo);
    // Read after the loop, when iterations() is the number of rounds that really ran. All three
    // sums have one share from each round, so one divisor serves them all.
    return {Milliseconds(ours, state.iterations()), Milliseconds(library, state.iterations()),
            Milliseconds(copy, state.iterations())};
}

// The SSE levels only (SSE2 to SSE4.2), for ours and for libyuv.
constexpr uint32_t kSSELevels = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41 | NoxCpuSSE42;
// libyuv numbers its CPU flags in its own way, so the levels are spelled out again with its
// constants. MaskCpuFlags switches off everything that is not named, which is why the general x86
// flag is in the list too.
constexpr int kLibyuvSSELevels =
    libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41 | libyuv::kCpuHasSSE42;

// The mean milliseconds of a libyuv call with libyuv masked to the SSE levels
// (MaskCpuFlags), timed apart after the main loop over as many rounds as it
// ran (5 to 50); libyuv gets all its features back afterwards.
double TimeLibyuvMaskedToSSE(benchmark::State& state, const std::function<void()>& runPeer)
{
    // From here to the second MaskCpuFlags call the whole process sees a limited libyuv, so
    // nothing else should use the library in between.
    libyuv::MaskCpuFlags(kLibyuvSSELevels);
    // One round outside the clock lets the caches and libyuv's choice of row functions settle
    // under the new mask.
    runPeer();
    // The main loop's count is a guide to how long a round takes: 3 iterations become 5 rounds, 20
    // stay 20 and 4000 become 50. This function must therefore be called after the main loop, when
    // the count is known.
    const int64_t rounds = std::clamp<int64_t>(static_cast<int64_t>(state.iterations()), 5, 50);
    const Clock::time_point start = Clock::now();
    // Rounds follow each other directly, with no other conversion and no memcpy between them, so
    // the caches are in a different state here than in TimeInTurns.
    for (int64_t i = 0; i < rounds; ++i)
        runPeer();
    const Clock::duration spent = Clock::now() - start;
    // All bits set lets libyuv use every feature it detects again. Without this call, the
    // benchmarks that follow would be compared with a libyuv held to SSE.
    libyuv::MaskCpuFlags(-1);
    return Milliseconds(spent, static_cast<benchmark::IterationCount>(rounds));
}

// The counters of the libyuv peer masked to the SSE levels.
void SetMaskedLibyuvCounters(benchmark::State& state, double oursMs, double maskedMs)
{
    state.counters["libyuv_sse42_ms"] = maskedMs;
    // The ratio is time over time, so a value below 1 means that ours is faster: 2 ms against 4 ms
    // gives 0.5. A zero denominator gives 0 instead of an infinity.
    state.counters["ours_per_libyuv_sse42"] = maskedMs > 0 ? oursMs / maskedMs : 0;
}

// The 4:2:0 planar to 32-bit RGB kernel (plain or non-temporal stores) beside
// libyuv's conversion of the same picture into the same order, and memcpy of
// a 1080p 32-bit frame, in the same iteration: both with every instruction
// set the processor has, or both with the SSE levels only. The two
// conversions take turns at going first, so that neither always finds the
// caches cleared by the copy.
void BM_420PlanarToRGB32(benchmark::State& state)
{
    const bool sseOnly = state.range(3) != 0;
    // The SSE mask is combined with the flags the processor reports, so it can only take levels
    // away and never claims one that is missing. The override is a named object because it has to
    // last until the end of the function.
    const CNoxCpuFeatureOverride features(sseOnly ? NoxGetCpuFeatureFlags() & kSSELevels : NoxGetCpuFeatureFlags());
    libyuv::MaskCpuFlags(sseOnly ? kLibyuvSSELevels : -1);
    const int32_t height = static_cast<int32_t>(state.range(0));
    // Gives 16:9 pictures: 1080 rows make 1920 columns and 720 rows make 1280.
    const int32_t width = height * 16 / 9;
    const Peer& peer = kPeers[state.range(1)];
    const QVStoreMode storeMode = static_cast<QVStoreMode>(state.range(2));
    Pictures pictures(width, height, peer.format);

    QVKernelContext context;
    // The context holds pointers to the specs, so pictures has to outlive every kernel call made
    // with it.
    context.mSource = &pictures.source;
    context.mDest = &pictures.destination;
    const CImageBufferSpec& s = pictures.source;
    const int stride = static_cast<int>(pictures.destination.GetPlaneRowBytes(0));
    auto runOurs = [&] {
        // Calls the kernel directly, without the converter's checks and search, which
        // BM_ConvertFrontEnd measures together with it. The destination is the same memory that
        // the libyuv call writes, so neither side gains from a better placed block.
        Convert420PlanarToRGB32(&context, kQV420Full, static_cast<QVRGB32Order>(state.range(1)), storeMode);
        benchmark::ClobberMemory();
    };
    auto runPeer = [&] {
        peer.function(s.mPlanes[0], static_cast<int>(s.GetPlaneRowBytes(0)), s.mPlanes[1],
                      static_cast<int>(s.GetPlaneRowBytes(1)), s.mPlanes[2], static_cast<int>(s.GetPlaneRowBytes(2)),
                      pictures.destination.mPlanes[0], stride, width, height);
        benchmark::ClobberMemory();
    };
    // The copy has a fixed size of 1920 x 1080 x 4 = 8294400 bytes, whatever the height argument.
    // At 720 rows ours_per_memcpy therefore sets a 720p conversion against a 1080p copy.
    // size_t{1920} makes the product a size_t from the start.
    const auto [oursMs, libraryMs, copyMs] = TimeInTurns(state, runOurs, runPeer, size_t{1920} * 1080 * 4);
    state.counters["ours_ms"] = oursMs;
    state.counters["libyuv_ms"] = libraryMs;
    state.counters["memcpy1080p_ms"] = copyMs;
    state.counters["ours_per_libyuv"] = libraryMs > 0 ? oursMs / libraryMs : 0;
    state.counters["ours_per_memcpy"] = copyMs > 0 ? oursMs / copyMs : 0;
    // With the sse argument set, libyuv has already run with this mask in the main loop, so a
    // second measurement would only repeat it.
    if (!sseOnly)
        SetMaskedLibyuvCounters(state, oursMs, TimeLibyuvMaskedToSSE(state, runPeer));
    // The variant name is looked up while the override is still alive, so that the label is made
    // under the same settings as the timings.
    state.SetLabel(std::string(GetRows420ToRGB32VariantName(NoxCpuInfo.featureFlags)) + " " +
                   (storeMode == kQVStoreStreaming ? "non-temporal" : "plain") + " vs libyuv " + peer.name);
    // Needed for the sse runs, where nothing else has lifted the mask set at the top of the
    // function.
    libyuv::MaskCpuFlags(-1);
}
// Two heights, three orders, two store modes and two instruction levels make 24 runs. The order
// values are indices into kPeers, so they must stay within 0 to 2.
BENCHMARK(BM_420PlanarToRGB32)
    ->ArgNames({"height", "order", "stream", "sse"})
    ->ArgsProduct({{1080, 720}, {0, 1, 2}, {kQVStorePlain, kQVStoreStreaming}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The whole front end (checks, search, kernel) for a 4:2:0 to BGRA frame,
// beside libyuv's I420ToARGB.
void BM_ConvertFrontEnd(benchmark::State& state)
{
    const int32_t height = static_cast<int32_t>(state.range(0));
    const int32_t width = height * 16 / 9;
    Pictures pictures(width, height, kBGRA);
    // Built once outside the loop, so its construction is not part of the timed conversion.
    QVBasicConverter converter{CRelayLoggerPtr()};
    const CImageBufferSpec& s = pictures.source;
    Clock::duration ours{};
    Clock::duration library{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // The result is handed to DoNotOptimize so that the call cannot be dropped as unused; it
        // is not examined, and only the time is taken from it.
        benchmark::DoNotOptimize(converter.Convert(pictures.source, pictures.destination));
        benchmark::ClobberMemory();
        const Clock::time_point converted = Clock::now();
        // The order is fixed in this benchmark: libyuv always follows ours and writes the
        // destination that ours has just filled.
        libyuv::I420ToARGB(s.mPlanes[0], static_cast<int>(s.GetPlaneRowBytes(0)), s.mPlanes[1],
                           static_cast<int>(s.GetPlaneRowBytes(1)), s.mPlanes[2],
                           static_cast<int>(s.GetPlaneRowBytes(2)), pictures.destination.mPlanes[0],
                           static_cast<int>(pictures.destination.GetPlaneRowBytes(0)), width, height);
        benchmark::ClobberMemory();
        // The clock is read for libyuv's span first; the reading called converted ends our span
        // and starts this one, so the order of these two additions does not matter.
        library += Clock::now() - converted;
        ours += converted - start;
    }
    const double oursMs = Milliseconds(ours, state.iterations());
    const double libraryMs = Milliseconds(library, state.iterations());
    state.counters["ours_ms"] = oursMs;
    state.counters["libyuv_ms"] = libraryMs;
    state.counters["ours_per_libyuv"] = libraryMs > 0 ? oursMs / libraryMs : 0;
}
BENCHMARK(BM_ConvertFrontEnd)->ArgName("height")->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);

// CanConvert as the frame library asks it while it builds conversion trees,
// beside a plain loop that only compares the formats of the 118 registry
// entries once (the floor of any search of the table).
void BM_CanConvert(benchmark::State& state)
{
    // CanConvert is asked about traits alone, so no picture memory is needed here. The destination
    // starts as a copy of the source and then differs only in its format, which leaves scaling out
    // of the question.
    CImageTraits source;
    source.mFormat = {k420Planar, kComponentOrderNormal};
    source.mWidth = 1920;
    source.mHeight = 1080;
    source.mPixelAspectRatio = 1;
    CImageTraits destination = source;
    destination.mFormat = {state.range(0) ? k422UYVY : kBGRA, kComponentOrderNormal};
    QVBasicConverter converter{CRelayLoggerPtr()};
    const CImageConversionOptions options;
    // Calls are timed in batches, so that the cost of reading the clock is spread over 1000 of
    // them.
    constexpr int kCalls = 1000;
    Clock::duration ours{};
    Clock::duration loop{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(converter.CanConvert(source, destination, options));
        const Clock::time_point asked = Clock::now();
        // The plain loop runs as often as CanConvert was called, so both sums can be divided by
        // the same number of calls.
        for (int i = 0; i < kCalls; ++i) {
            int matches = 0;
            for (const QVBasicConverterSetEntry& entry : QVBasicConverterRegistry) {
                // Makes the compiler treat each entry as used, so that it has to walk the table
                // and cannot work out the number of matches beforehand.
                benchmark::DoNotOptimize(entry);
                // The comparison gives 0 or 1, so matches counts the entries for this format pair.
                // There is no early exit, and every pass covers the whole registry.
                matches += entry.mInputFormat == source.mFormat.mPixelFormat &&
                           entry.mOutputFormat == destination.mFormat.mPixelFormat;
            }
            benchmark::DoNotOptimize(matches);
        }
        loop += Clock::now() - asked;
        ours += asked - start;
    }
    // Total calls over all iterations: 50 iterations of 1000 calls make 50000, and a sum of 5 ms
    // then means 100 ns a call. The counters are in nanoseconds even though the benchmark itself
    // reports microseconds.
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    const double oursNs = std::chrono::duration<double, std::nano>(ours).count() / calls;
    const double loopNs = std::chrono::duration<double, std::nano>(loop).count() / calls;
    state.counters["can_convert_ns"] = oursNs;
    state.counters["format_scan_ns"] = loopNs;
    state.counters["ours_per_scan"] = loopNs > 0 ? oursNs / loopNs : 0;
    state.SetLabel(state.range(0) ? "4:2:0 to UYVY" : "4:2:0 to BGRA");
}
BENCHMARK(BM_CanConvert)->ArgName("uyvy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two pictures of any formats, 64-byte aligned and tightly packed.
struct AnyPictures {
    CImageBufferSpec source;
    CImageBufferSpec destination;
    // Owned blocks, index 0 for the source and 1 for the destination, the same order as the local
    // arrays in the constructor.
    uint8_t* blocks[2] = {};

    AnyPictures(int32_t width, int32_t height, int32_t sourceFormat, int32_t destinationFormat, uint32_t sourceSpec,
                uint32_t destinationSpec)
    {
        // Three parallel arrays let one loop set up both sides; index 0 has to be the source in
        // each of them.
        CImageBufferSpec* specs[2] = {&source, &destination};
        const int32_t formats[2] = {sourceFormat, destinationFormat};
        const uint32_t colorSpecs[2] = {sourceSpec, destinationSpec};
        // One generator runs on through both pictures, so the destination starts out with other
        // bytes than the source. Filling it also brings its pages in before any timing.
        std::mt19937 random(2);
        for (int i = 0; i < 2; ++i) {
            CImageBufferSpec& spec = *specs[i];
            spec.mFormat = {formats[i], kComponentOrderNormal};
            spec.mWidth = width;
            spec.mHeight = height;
            spec.mPixelAspectRatio = 1;
            spec.mFlags = 0xFFFFu << kImageFlagAlphaShift;
            spec.mGeometry.mColorSpec = CColorSpec(colorSpecs[i]);
            // Tiled planes hold whole tiles: the row count is given, since a
            // derived one has two spare rows below the tile rows.
            if (formats[i] == k420SemiPlanarUVTiled64x16) {
                spec.mAlignmentBits = 6 | (5 << 16);  // whole chroma tile rows
                // Rounds the height up to a multiple of 32, which is 16 rows of half-height
                // chroma: 1080 becomes 1088, whose 544 chroma rows are 34 whole tile rows.
                spec.mGeometry.mForcedAllocHeight = (height + 31) & ~31;
            }
            if (formats[i] == k420SemiPlanarUVTiled64x32Swizzled) {
                spec.mAlignmentBits = 7 | (6 << 16);  // tile-row pairs of an even count of tile columns
                // Rounds up to a multiple of 64 rows, two luma tile rows and one chroma tile row:
                // 1080 becomes 1088 and 2160 becomes 2176.
                spec.mGeometry.mForcedAllocHeight = (height + 63) & ~63;
            }
            // Asked for only after the tile settings are in place, so that the block has room for
            // the padded rows as well.
            const uint32_t size = spec.GetAdjacentAllocationSize(6);
            blocks[i] = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64));
            CImageBufferSpec::AssignAdjacentPlanes(spec, blocks[i], 6);
            for (uint32_t b = 0; b < size; ++b)
                blocks[i][b] = static_cast<uint8_t>(random());
        }
    }
    ~AnyPictures()
    {
        std::free(blocks[0]);
        std::free(blocks[1]);
    }
    // The blocks have a single owner; copying would lead to a double free.
    AnyPictures(const AnyPictures&) = delete;
    AnyPictures& operator=(const AnyPictures&) = delete;
};

constexpr uint32_t kDefaultSpec = 0x02020205;
constexpr uint32_t kBT709Spec = 0x01010105;

// A kernel of the colour-matrix and 32-bit RGB to YUV families, and the
// libyuv function a user would otherwise call for the same job.
struct MatrixCase {
    const char* name;
    int32_t source, destination;
    // These go both into the pictures' geometry and into the matrix built from the case, so that
    // kernel and pictures agree on the colours.
    uint32_t sourceSpec, destinationSpec;
    ConverterFunction kernel;
    // When true, RunBesidePeers puts the case's matrix into the kernel context; when false, the
    // kernel gets a null matrix and has to do with its own coefficients.
    bool matrix;
    const char* peerName;  // null: memcpy is the only peer
    // Called with source, destination, width and height. It must be set exactly when peerName is:
    // RunBesidePeers tests this member and then appends peerName to the label, where a null
    // pointer would be undefined behaviour.
    std::function<void(const CImageBufferSpec&, const CImageBufferSpec&, int, int)> peer;
};

// libyuv and swscale take strides as int, in bytes, so the row size is converted in one place.
int Stride(const CImageBufferSpec& spec, int plane) { return static_cast<int>(spec.GetPlaneRowBytes(plane)); }

// The table is built at the first call and lives until the program ends, so the references handed
// out stay valid. A case is picked by its position: a new row needs a wider range in the BENCHMARK
// registration, and one put in the middle changes the numbers of those after it.
const std::vector<MatrixCase>& MatrixCases()
{
    static const std::vector<MatrixCase> cases = {
        {"I420 to BGRA, BT.709", k420Planar, kBGRA, kBT709Spec, 0, &VU_Matrix_420Planar_Interleaved32, true,
         "I420ToARGBMatrix",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             // libyuv's plain I420ToARGB has BT.601 coefficients built in, so the Matrix form is
             // called with the BT.709 constants to match the colour spec of the case.
             libyuv::I420ToARGBMatrix(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2],
                                      Stride(s, 2), d.mPlanes[0], Stride(d, 0), &libyuv::kYuvH709Constants, w, h);
         }},
        {"NV12 to BGRA, BT.709", k420SemiPlanarUV, kBGRA, kBT709Spec, 0, &VU_Matrix_420SemiPlanar_Interleaved32, true,
         "NV12ToARGBMatrix",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             // NV12 has two planes, luma and interleaved chroma, so one plane and one stride fewer
             // are passed than for I420.
             libyuv::NV12ToARGBMatrix(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), d.mPlanes[0],
                                      Stride(d, 0), &libyuv::kYuvH709Constants, w, h);
         }},
        {"I444 to BGRA, BT.709", k444Planar, kBGRA, kBT709Spec, 0, &VU_Matrix_444Planar_Interleaved32, true,
         "I444ToARGBMatrix",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             libyuv::I444ToARGBMatrix(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2],
                                      Stride(s, 2), d.mPlanes[0], Stride(d, 0), &libyuv::kYuvH709Constants, w, h);
         }},
        {"BGRA to I420, fixed", kBGRA, k420Planar, 0, kDefaultSpec, &VU_BGRA_420Planar, false, "ARGBToI420",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             // The peer of a fixed-coefficient kernel is a fixed-coefficient function; neither
             // side gets a matrix.
             libyuv::ARGBToI420(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1),
                                d.mPlanes[2], Stride(d, 2), w, h);
         }},
        {"BGRA to NV12, fixed", kBGRA, k420SemiPlanarUV, 0, kDefaultSpec, &VU_BGRA_420SemiPlanar, false, "ARGBToNV12",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             libyuv::ARGBToNV12(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1), w,
                                h);
         }},
        {"BGRA to I420, BT.709", kBGRA, k420Planar, 0, kBT709Spec, &VU_Matrix_Interleaved32_420Planar, true,
         "ARGBToI420",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             // ARGBToI420 always works with its built-in BT.601 coefficients, while our kernel
             // gets a BT.709 matrix. The row therefore sets the speed of the two side by side, not
             // their output. The same holds for the NV12 and I444 rows that follow.
             libyuv::ARGBToI420(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1),
                                d.mPlanes[2], Stride(d, 2), w, h);
         }},
        {"BGRA to NV12, BT.709", kBGRA, k420SemiPlanarUV, 0, kBT709Spec, &VU_Matrix_Interleaved32_420SemiPlanar, true,
         "ARGBToNV12",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             libyuv::ARGBToNV12(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1), w,
                                h);
         }},
        {"BGRA to I444, BT.709", kBGRA, k444Planar, 0, kBT709Spec, &VU_Matrix_Interleaved32_444Planar, true,
         "ARGBToI444",
         [](const CImageBufferSpec& s, const CImageBufferSpec& d, int w, int h) {
             libyuv::ARGBToI444(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1),
                                d.mPlanes[2], Stride(d, 2), w, h);
         }},
        {"BGRA to tiled 64x16, fixed", kBGRA, k420SemiPlanarUVTiled64x16, 0, kDefaultSpec,
         &VU_BGRA_420SemiPlanarUVTiled64x16, false, nullptr, nullptr},
        {"BGRA to tiled 64x16, BT.709", kBGRA, k420SemiPlanarUVTiled64x16, 0, kBT709Spec,
         &VU_Matrix_Interleaved32_420SemiPlanarTiled64x16, true, nullptr, nullptr},
        {"NV12 to I420, deinterlaced", k420SemiPlanarUV, k420Planar, kDefaultSpec, kDefaultSpec,
         &VU_SemiPlanar_Planar_Deint, false, nullptr, nullptr},
        {"NV12 to BGRA, BT.709, deinterlaced", k420SemiPlanarUV, kBGRA, kBT709Spec, 0,
         &VU_Matrix_420SemiPlanar_Interleaved32_Deint, true, nullptr, nullptr},
        {"I420 to BGRA, BT.709, deinterlaced", k420Planar, kBGRA, kBT709Spec, 0,
         &VU_Matrix_420Planar_Interleaved32_Deint, true, nullptr, nullptr},
    };
    return cases;
}

// One kernel beside its libyuv peer (where libyuv has one) and memcpy of the
// larger of the two frames, in the same iteration, ours and the peer taking
// turns at going first.
void RunBesidePeers(benchmark::State& state, const MatrixCase& c, const std::string& variant)
{
    const int32_t height = static_cast<int32_t>(state.range(0));
    const int32_t width = height * 16 / 9;
    AnyPictures pictures(width, height, c.source, c.destination, c.sourceSpec, c.destinationSpec);
    // Built for every case, even one that does not use it, and kept in this scope because the
    // context below only holds the pointer that Get() returns.
    const CTestMulHighMatrix matrix(c.sourceSpec, c.source, c.destination, c.destinationSpec);
    // The larger frame stands for the most memory that one side of the conversion touches; for
    // I420 to BGRA that is the BGRA frame, with 4 bytes a pixel against 1.5.
    const size_t copyBytes = std::max(pictures.source.GetAdjacentAllocationSize(6),
                                      pictures.destination.GetAdjacentAllocationSize(6));

    QVKernelContext context;
    context.mSource = &pictures.source;
    context.mDest = &pictures.destination;
    context.mMatrix = c.matrix ? matrix.Get() : nullptr;
    auto runOurs = [&] {
        // Set to a failure value before each call, so that a kernel which returns without
        // reporting success is noticed. The test after the loop sees the status of the last call.
        context.mStatus = -1;
        c.kernel(&context);
        benchmark::ClobberMemory();
    };
    auto runPeer = [&] {
        // Without a peer this lambda is only a memory barrier. TimeInTurns can then be used
        // unchanged, and the tiny time it measures for the peer is left out of the counters.
        if (c.peer)
            c.peer(pictures.source, pictures.destination, width, height);
        benchmark::ClobberMemory();
    };
    const auto [oursMs, libraryMs, copyMs] = TimeInTurns(state, runOurs, runPeer, copyBytes);
    // Zero is the one value accepted as success, so the -1 set before the call counts as a refusal
    // too.
    if (context.mStatus != 0)
        state.SkipWithError("the kernel refused the pictures");
    state.counters["ours_ms"] = oursMs;
    // Cases without a peer get no libyuv counters at all, so a reader cannot take a zero for a
    // measurement.
    if (c.peer) {
        state.counters["libyuv_ms"] = libraryMs;
        state.counters["ours_per_libyuv"] = libraryMs > 0 ? oursMs / libraryMs : 0;
        // Runs after TimeInTurns, whose loop settles the iteration count that the masked timing
        // takes as its guide.
        SetMaskedLibyuvCounters(state, oursMs, TimeLibyuvMaskedToSSE(state, runPeer));
    }
    state.counters["memcpy_ms"] = copyMs;
    state.counters["ours_per_memcpy"] = copyMs > 0 ? oursMs / copyMs : 0;
    state.SetLabel(std::string(c.name) + " (" + variant + ")" +
                   (c.peer ? std::string(" vs libyuv ") + c.peerName : std::string(" vs memcpy")));
}

void BM_MatrixKernels(benchmark::State& state)
{
    // The index comes straight from the benchmark argument and vector's operator[] does not check
    // it, so the registered range has to end at the last row.
    RunBesidePeers(state, MatrixCases()[static_cast<size_t>(state.range(1))],
                   SelectMatrixRows(NoxCpuInfo.featureFlags).name);
}
// The range 0 to 12 covers the 13 rows of MatrixCases; with two heights that makes 26 runs.
BENCHMARK(BM_MatrixKernels)
    ->ArgNames({"height", "case"})
    ->ArgsProduct({{1080, 720}, benchmark::CreateDenseRange(0, 12, 1)})
    ->Unit(benchmark::kMillisecond);

// The repacks, channel swaps, RGB 5-6-5 and fixed BT.601 4:2:2 kernels, one
// case per family, beside libyuv's same conversion. Our ARGB, BGRA and RGBA
// are libyuv's "BGRA", "ARGB" and "ABGR".
const std::vector<MatrixCase>& RepackAndFixedRGBCases()
{
    using Spec = const CImageBufferSpec&;
    // The rows carry zero colour specs and no matrix, as these kernels either move samples or use
    // fixed coefficients. The 13 rows have to match the range 0 to 12 in the registration below.
    static const std::vector<MatrixCase> cases = {
        {"YUYV to I420", k422YUYV, k420Planar, 0, 0, &VU_422YUYV_420Planar, false, "YUY2ToI420",
         [](Spec s, Spec d, int w, int h) {
             libyuv::YUY2ToI420(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1),
                                d.mPlanes[2], Stride(d, 2), w, h);
         }},
        {"UYVY to NV12", k422UYVY, k420SemiPlanarUV, 0, 0, &VU_422UYVY_420SemiPlanarUV, false, "UYVYToNV12",
         [](Spec s, Spec d, int w, int h) {
             // UYVY is one packed plane, so only plane 0 is read, while NV12 output needs the luma
             // plane and the chroma plane.
             libyuv::UYVYToNV12(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1), w,
                                h);
         }},
        {"I420 to UYVY", k420Planar, k422UYVY, 0, 0, &VU_420Planar_422UYVY, false, "I420ToUYVY",
         [](Spec s, Spec d, int w, int h) {
             libyuv::I420ToUYVY(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"I422 to UYVY", k422Planar, k422UYVY, 0, 0, &VU_422Planar_422UYVY, false, "I422ToUYVY",
         [](Spec s, Spec d, int w, int h) {
             libyuv::I422ToUYVY(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"BGRA to RGBA", kBGRA, kRGBA, 0, 0, &VU_RGBA_BGRA, false, "ARGBToABGR",
         [](Spec s, Spec d, int w, int h) {
             // Exchanges the first and third byte of each pixel. That exchange undoes itself,
             // which is why a kernel named for RGBA to BGRA can serve BGRA to RGBA.
             libyuv::ARGBToABGR(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"ARGB to BGRA", kARGB, kBGRA, 0, 0, &VU_ARGB_BGRA, false, "BGRAToARGB",
         [](Spec s, Spec d, int w, int h) {
             // Reverses the four bytes of each pixel: A, R, G, B in memory becomes B, G, R, A.
             libyuv::BGRAToARGB(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"ARGB to RGBA", kARGB, kRGBA, 0, 0, &VU_ARGB_RGBA, false, "ARGBShuffle",
         [](Spec s, Spec d, int w, int h) {
             static const uint8_t kShuffle[16] = {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12};
             libyuv::ARGBShuffle(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), kShuffle, w, h);
         }},
        {"I422 to BGRA", k422Planar, kBGRA, 0, 0, &VU_422Planar_BGRA, false, "I422ToARGB",
         [](Spec s, Spec d, int w, int h) {
             libyuv::I422ToARGB(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"I420 to RGB565", k420Planar, kRGB565, 0, 0, &VU_420Planar_RGB565, false, "I420ToRGB565",
         [](Spec s, Spec d, int w, int h) {
             // Strides are in bytes for RGB565 as well, so a tightly packed row of 1920 pixels has
             // a stride of 3840.
             libyuv::I420ToRGB565(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                  d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"I422 to RGB565", k422Planar, kRGB565, 0, 0, &VU_422Planar_RGB565, false, "I422ToRGB565",
         [](Spec s, Spec d, int w, int h) {
             libyuv::I422ToRGB565(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                  d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"RGB565 to BGRA", kRGB565, kBGRA, 0, 0, &VU_RGB565_BGRA, false, "RGB565ToARGB",
         [](Spec s, Spec d, int w, int h) {
             libyuv::RGB565ToARGB(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"YUYV to BGRA", k422YUYV, kBGRA, 0, 0, &VU_422YUYV_BGRA, false, "YUY2ToARGB",
         [](Spec s, Spec d, int w, int h) {
             libyuv::YUY2ToARGB(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), w, h);
         }},
        {"UYVY to BGRA", k422UYVY, kBGRA, 0, 0, &VU_422UYVY_BGRA, false, "UYVYToARGB",
         [](Spec s, Spec d, int w, int h) {
             libyuv::UYVYToARGB(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), w, h);
         }},
    };
    return cases;
}

void BM_RepackAndFixedRGBKernels(benchmark::State& state)
{
    // Bound by reference to the static table, so the case and its std::function are not copied.
    const MatrixCase& c = RepackAndFixedRGBCases()[static_cast<size_t>(state.range(1))];
    // Both row families offer every kind at every level: one name serves.
    RunBesidePeers(state, c, GetRepackRowsVariantName(NoxCpuInfo.featureFlags, kRepackSwap3210));
}
// Two heights by 13 cases; the upper bound 12 is the last row of the table.
BENCHMARK(BM_RepackAndFixedRGBKernels)
    ->ArgNames({"height", "case"})
    ->ArgsProduct({{1080, 720}, benchmark::CreateDenseRange(0, 12, 1)})
    ->Unit(benchmark::kMillisecond);

// The semi-planar to 32-bit RGB kernels beside libyuv's NV12/NV21 to 32-bit
// RGB (our BGRA and RGBA are libyuv's "ARGB" and "ABGR"), and the planar
// kernel whose rows they share beside libyuv's planar conversion in the same
// run.
const std::vector<MatrixCase>& SemiPlanarCases()
{
    using Spec = const CImageBufferSpec&;
    // Four semi-planar rows and one planar row, numbered 0 to 4. The planar row lets the cost of
    // reading interleaved chroma be seen against separate planes under the same conditions.
    static const std::vector<MatrixCase> cases = {
        {"NV12 to BGRA", k420SemiPlanarUV, kBGRA, 0, 0, &VU_420SemiPlanarUV_BGRA, false, "NV12ToARGB",
         [](Spec s, Spec d, int w, int h) {
             libyuv::NV12ToARGB(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), d.mPlanes[0], Stride(d, 0), w,
                                h);
         }},
        {"NV12 to RGBA", k420SemiPlanarUV, kRGBA, 0, 0, &VU_420SemiPlanarUV_RGBA, false, "NV12ToABGR",
         [](Spec s, Spec d, int w, int h) {
             libyuv::NV12ToABGR(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), d.mPlanes[0], Stride(d, 0), w,
                                h);
         }},
        {"NV21 to BGRA", k420SemiPlanarVU, kBGRA, 0, 0, &VU_420SemiPlanarVU_BGRA, false, "NV21ToARGB",
         [](Spec s, Spec d, int w, int h) {
             // NV21 differs from NV12 only in having V before U in each chroma pair, so the planes
             // and strides are passed in the same way and the function alone makes the difference.
             libyuv::NV21ToARGB(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), d.mPlanes[0], Stride(d, 0), w,
                                h);
         }},
        {"NV21 to RGBA", k420SemiPlanarVU, kRGBA, 0, 0, &VU_420SemiPlanarVU_RGBA, false, "NV21ToABGR",
         [](Spec s, Spec d, int w, int h) {
             libyuv::NV21ToABGR(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), d.mPlanes[0], Stride(d, 0), w,
                                h);
         }},
        {"I420 to BGRA", k420Planar, kBGRA, 0, 0, &VU_420Planar_BGRA, false, "I420ToARGB",
         [](Spec s, Spec d, int w, int h) {
             libyuv::I420ToARGB(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), w, h);
         }},
    };
    return cases;
}

void BM_SemiPlanarKernels(benchmark::State& state)
{
    const MatrixCase& c = SemiPlanarCases()[static_cast<size_t>(state.range(1))];
    // The label names the 4:2:0 to RGB32 row variant for all five cases, since the semi-planar and
    // the planar kernels share those rows.
    RunBesidePeers(state, c, GetRows420ToRGB32VariantName(NoxCpuInfo.featureFlags));
}
// The heights here are 1080 and 2160; the larger one gives 3840 x 2160 pictures, four times the
// pixels.
BENCHMARK(BM_SemiPlanarKernels)
    ->ArgNames({"height", "case"})
    ->ArgsProduct({{1080, 2160}, benchmark::CreateDenseRange(0, 4, 1)})
    ->Unit(benchmark::kMillisecond);

// The double-precision planar kernel, the portable fallback, beside the
// fixed-point planar kernel it stands in for, on the same picture, and
// memcpy of the larger frame.
void BM_ScalarPlanarBesideFixed(benchmark::State& state)
{
    const int32_t height = static_cast<int32_t>(state.range(0));
    const int32_t width = height * 16 / 9;
    AnyPictures pictures(width, height, k420Planar, kBGRA, 0, 0);
    const size_t copyBytes = std::max(pictures.source.GetAdjacentAllocationSize(6),
                                      pictures.destination.GetAdjacentAllocationSize(6));
    QVKernelContext ours;
    ours.mSource = &pictures.source;
    ours.mDest = &pictures.destination;
    // A copy of the context, taken after the pictures are set: both kernels read the same source
    // and write the same destination, but each has its own status.
    QVKernelContext fixed = ours;
    auto runOurs = [&] {
        // Reset before each call, so that an earlier success cannot hide a later refusal.
        ours.mStatus = -1;
        Scalar_420Planar_BGRA(&ours);
        benchmark::ClobberMemory();
    };
    auto runPeer = [&] {
        fixed.mStatus = -1;
        VU_420Planar_BGRA(&fixed);
        benchmark::ClobberMemory();
    };
    const auto [oursMs, fixedMs, copyMs] = TimeInTurns(state, runOurs, runPeer, copyBytes);
    // Either kernel refusing spoils the comparison, so both are checked; the timings of a refused
    // call would look very fast.
    if (ours.mStatus != 0 || fixed.mStatus != 0)
        state.SkipWithError("a kernel refused the pictures");
    state.counters["ours_ms"] = oursMs;
    state.counters["fixed_ms"] = fixedMs;
    // Above 1 when the double-precision kernel is the slower one: 12 ms against 3 ms gives 4.
    state.counters["ours_per_fixed"] = fixedMs > 0 ? oursMs / fixedMs : 0;
    state.counters["memcpy_ms"] = copyMs;
    state.counters["ours_per_memcpy"] = copyMs > 0 ? oursMs / copyMs : 0;
    state.SetLabel(std::string("Scalar_420Planar_BGRA vs VU_420Planar_BGRA (") +
                   GetRows420ToRGB32VariantName(NoxCpuInfo.featureFlags) + ")");
}
BENCHMARK(BM_ScalarPlanarBesideFixed)->ArgName("height")->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

// NV12 to packed 4:2:2 beside swscale's point-sampled NV12 to packed 4:2:2 of
// the same picture (libyuv has none) and memcpy of the larger frame. The
// deinterlacing and one-fourth kernels are set beside the same full-size
// swscale conversion.
void BM_SemiPlanarToPacked(benchmark::State& state)
{
    // A local type instead of MatrixCase, since the peer here is always swscale and only its
    // output pixel format changes from case to case.
    struct Case {
        const char* name;
        ConverterFunction kernel;
        int32_t destination;
        // Must name the same byte order as destination, because swscale writes into the very
        // picture our kernel writes.
        AVPixelFormat theirs;
    };
    // Four rows, which the range 0 to 3 in the registration has to match; a plain array index is
    // not checked.
    static const Case cases[] = {
        {"NV12 to UYVY", &VU_420SemiPlanarUV_422UYVY, k422UYVY, AV_PIX_FMT_UYVY422},
        {"NV12 to YUYV", &VU_420SemiPlanarUV_422YUYV, k422YUYV, AV_PIX_FMT_YUYV422},
        {"NV12 to UYVY, deinterlaced", &VU_420SemiPlanarUV_422UYVY_Deint, k422UYVY, AV_PIX_FMT_UYVY422},
        {"NV12 to UYVY, one fourth", &VU_420SemiPlanarUV_422UYVY_OneFourth, k422UYVY, AV_PIX_FMT_UYVY422},
    };
    const Case& c = cases[state.range(1)];
    const int32_t height = static_cast<int32_t>(state.range(0));
    const int32_t width = height * 16 / 9;
    AnyPictures pictures(width, height, k420SemiPlanarUV, c.destination, 0, 0);
    const size_t copyBytes = std::max(pictures.source.GetAdjacentAllocationSize(6),
                                      pictures.destination.GetAdjacentAllocationSize(6));
    // Set up once outside the loop, as building the scaler is not part of the comparison. Input
    // and output have the same size, so SWS_POINT only chooses how the chroma is sampled.
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_NV12, width, height, c.theirs, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    // swscale takes arrays of up to four planes. The entries not named here are zero-initialised,
    // so the unused planes are null.
    const uint8_t* in[4] = {pictures.source.mPlanes[0], pictures.source.mPlanes[1]};
    const int inStrides[4] = {Stride(pictures.source, 0), Stride(pictures.source, 1)};
    uint8_t* out[4] = {pictures.destination.mPlanes[0]};
    const int outStrides[4] = {Stride(pictures.destination, 0)};
    QVKernelContext context;
    context.mSource = &pictures.source;
    context.mDest = &pictures.destination;
    auto runOurs = [&] {
        context.mStatus = -1;
        c.kernel(&context);
        benchmark::ClobberMemory();
    };
    auto runPeer = [&] {
        // Starts at row 0 and passes all rows in one call, so that each call converts a whole
        // picture.
        sws_scale(sws, in, inStrides, 0, height, out, outStrides);
        benchmark::ClobberMemory();
    };
    const auto [oursMs, peerMs, copyMs] = TimeInTurns(state, runOurs, runPeer, copyBytes);
    // Freed only after TimeInTurns has returned, since runPeer uses the context in every
    // iteration.
    sws_freeContext(sws);
    if (context.mStatus != 0)
        state.SkipWithError("the kernel refused the pictures");
    state.counters["ours_ms"] = oursMs;
    state.counters["swscale_ms"] = peerMs;
    state.counters["ours_per_swscale"] = peerMs > 0 ? oursMs / peerMs : 0;
    state.counters["memcpy_ms"] = copyMs;
    state.counters["ours_per_memcpy"] = copyMs > 0 ? oursMs / copyMs : 0;
    state.SetLabel(std::string(c.name) + " (" + GetRepackRowsVariantName(NoxCpuInfo.featureFlags, kRepackPlanarToUYVY) +
                   ") vs swscale");
}
BENCHMARK(BM_SemiPlanarToPacked)
    ->ArgNames({"height", "case"})
    ->ArgsProduct({{1080, 2160}, benchmark::CreateDenseRange(0, 3, 1)})
    ->Unit(benchmark::kMillisecond);


// The tiled, any-planar, rearrangement and identity kernels beside libyuv's
// same conversion where it has one, and memcpy of the larger frame.
const std::vector<MatrixCase>& PlaneCases()
{
    using Spec = const CImageBufferSpec&;
    // The rows with a peer come first, then those set beside memcpy only. There are 16 of them,
    // numbered 0 to 15 in the registration.
    static const std::vector<MatrixCase> cases = {
        {"I420 to NV12", k420Planar, k420SemiPlanarUV, 0, 0, &VU_Planar_SemiPlanar, false, "I420ToNV12",
         [](Spec s, Spec d, int w, int h) {
             libyuv::I420ToNV12(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1), w, h);
         }},
        {"NV12 to I420", k420SemiPlanarUV, k420Planar, 0, 0, &VU_SemiPlanar_Planar, false, "NV12ToI420",
         [](Spec s, Spec d, int w, int h) {
             libyuv::NV12ToI420(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), d.mPlanes[0], Stride(d, 0),
                                d.mPlanes[1], Stride(d, 1), d.mPlanes[2], Stride(d, 2), w, h);
         }},
        {"I420 to I422", k420Planar, k422Planar, 0, 0, &VU_AnyPlanar_AnyPlanar, false, "I420ToI422",
         [](Spec s, Spec d, int w, int h) {
             // This row and the next two use the same kernel, VU_AnyPlanar_AnyPlanar; the formats
             // of the two pictures tell it how the chroma changes. Going from 4:2:0 to 4:2:2
             // doubles the chroma rows and leaves their width alone.
             libyuv::I420ToI422(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1), d.mPlanes[2], Stride(d, 2), w,
                                h);
         }},
        {"I420 to I444", k420Planar, k444Planar, 0, 0, &VU_AnyPlanar_AnyPlanar, false, "I420ToI444",
         [](Spec s, Spec d, int w, int h) {
             // Here the chroma grows in both directions, to the full size of the luma plane.
             libyuv::I420ToI444(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1), d.mPlanes[2], Stride(d, 2), w,
                                h);
         }},
        {"I422 to I420", k422Planar, k420Planar, 0, 0, &VU_AnyPlanar_AnyPlanar, false, "I422ToI420",
         [](Spec s, Spec d, int w, int h) {
             // The way back: the chroma rows are halved, while the chroma width stays the same.
             libyuv::I422ToI420(s.mPlanes[0], Stride(s, 0), s.mPlanes[1], Stride(s, 1), s.mPlanes[2], Stride(s, 2),
                                d.mPlanes[0], Stride(d, 0), d.mPlanes[1], Stride(d, 1), d.mPlanes[2], Stride(d, 2), w,
                                h);
         }},
        {"NV12 copy", k420SemiPlanarUV, k420SemiPlanarUV, 0, 0, &Scalar_Identity, false, "CopyPlane",
         [](Spec s, Spec d, int w, int h) {
             libyuv::CopyPlane(s.mPlanes[0], Stride(s, 0), d.mPlanes[0], Stride(d, 0), w, h);
             // The chroma plane holds w/2 pairs of two bytes, so a row is again w bytes wide. Its
             // row count is rounded up, so that an odd height keeps its last chroma row: 1080
             // gives 540 and 1081 would give 541.
             libyuv::CopyPlane(s.mPlanes[1], Stride(s, 1), d.mPlanes[1], Stride(d, 1), w, (h + 1) / 2);
         }},
        {"NV12 to I420, one fourth", k420SemiPlanarUV, k420Planar, 0, 0, &VU_SemiPlanar_Planar_OneFourth, false,
         nullptr, nullptr},
        {"NV12 copy, deinterlaced", k420SemiPlanarUV, k420SemiPlanarUV, 0, 0, &VU_Identity8_Deint, false, nullptr,
         nullptr},
        {"NV12 copy, half height", k420SemiPlanarUV, k420SemiPlanarUV, 0, 0, &Scalar_Identity8_HalfHeight, false,
         nullptr, nullptr},
        {"UYVY copy, half width", k422UYVY, k422UYVY, 0, 0, &Scalar_Identity8_HalfWidth, false, nullptr, nullptr},
        {"NV12 copy, one fourth", k420SemiPlanarUV, k420SemiPlanarUV, 0, 0, &Scalar_Identity8_OneFourth, false,
         nullptr, nullptr},
        {"tiled 64x32 to I420", k420SemiPlanarUVTiled64x32Swizzled, k420Planar, 0, 0,
         &VU_420SemiPlanarUVTiled64x32Swizzled_420Planar, false, nullptr, nullptr},
        {"tiled 64x32 to I420, deinterlaced", k420SemiPlanarUVTiled64x32Swizzled, k420Planar, 0, 0,
         &VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace, false, nullptr, nullptr},
        {"NV12 to tiled 64x16", k420SemiPlanarUV, k420SemiPlanarUVTiled64x16, 0, 0, &VU_Planar_Tiled64x16, false,
         nullptr, nullptr},
        {"UYVY to tiled 64x16", k422UYVY, k420SemiPlanarUVTiled64x16, 0, 0, &VU_422UYVY_420SemiPlanarUVTiled64x16,
         false, nullptr, nullptr},
        {"I420 to tiled 64x16", k420Planar, k420SemiPlanarUVTiled64x16, 0, 0, &VU_420Planar_420SemiPlanarUVTiled64x16,
         false, nullptr, nullptr},
    };
    return cases;
}

void BM_PlaneKernels(benchmark::State& state)
{
    const MatrixCase& c = PlaneCases()[static_cast<size_t>(state.range(1))];
    // One variant name, that of the plane copy rows, stands in the label for all 16 cases.
    RunBesidePeers(state, c, GetPlaneRowsVariantName(NoxCpuInfo.featureFlags, kPlaneCopy));
}
// Two heights by 16 cases make 32 runs.
BENCHMARK(BM_PlaneKernels)
    ->ArgNames({"height", "case"})
    ->ArgsProduct({{1080, 2160}, benchmark::CreateDenseRange(0, 15, 1)})
    ->Unit(benchmark::kMillisecond);

// The checksum and the histogram of an NV12 picture in bytes per second,
// beside memcpy of the same bytes in the same iteration.
void BM_PictureAnalysis(benchmark::State& state)
{
    const int32_t height = static_cast<int32_t>(state.range(0));
    const bool histogram = state.range(1) != 0;
    AnyPictures pictures(height * 16 / 9, height, k420SemiPlanarUV, k420SemiPlanarUV, 0, 0);
    const size_t bytes = pictures.source.GetAdjacentAllocationSize(6);
    // Static, so it is zeroed once at program start and is shared by all runs. Nothing clears it
    // between iterations, and its contents are not read here.
    static uint64_t counts[4][256];
    // Only the source and the work area are filled in; the analysis gets no destination picture.
    QVKernelContext context;
    context.mSource = &pictures.source;
    context.mWorkArea = counts;
    // Chosen before the loop, so the choice is not part of the timed span.
    const ConverterFunction kernel = histogram ? kQVHistogramKernels[3] : kQVChecksumKernels[3];
    auto runOurs = [&] {
        kernel(&context);
        // Marks the status as used, which keeps the kernel's work from being dropped.
        benchmark::DoNotOptimize(context.mStatus);
    };
    // The empty lambda stands in for the peer that TimeInTurns expects. Its time is close to
    // nothing and is discarded through the name unused.
    const auto [oursMs, unused, copyMs] = TimeInTurns(state, runOurs, [] {}, bytes);
    (void)unused;
    const double gigabytes = static_cast<double>(bytes) / 1e9;
    // Turns bytes and milliseconds into gigabytes per second, with 1 GB as 1e9 bytes: 0.003 GB in
    // 0.5 ms make 6 GB/s.
    state.counters["ours_GBps"] = oursMs > 0 ? gigabytes / (oursMs / 1000) : 0;
    state.counters["memcpy_GBps"] = copyMs > 0 ? gigabytes / (copyMs / 1000) : 0;
    // This counter compares times while the two above are rates, so it runs the other way: a
    // larger value means that ours is slower.
    state.counters["ours_per_memcpy"] = copyMs > 0 ? oursMs / copyMs : 0;
    state.SetLabel(std::string(histogram ? "PictureHistogram" : "PictureChecksum") + " (" +
                   GetPlaneRowsVariantName(NoxCpuInfo.featureFlags, kPlaneCopy) + ") vs memcpy");
}
BENCHMARK(BM_PictureAnalysis)
    ->ArgNames({"height", "histogram"})
    ->ArgsProduct({{1080, 2160}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One tightly packed, 64-byte-aligned picture of a format with random bytes.
struct Picture {
    CImageBufferSpec spec;
    // Owned by this object; the plane pointers in spec lead into it.
    uint8_t* block = nullptr;

    Picture(int32_t format, int32_t width, int32_t height)
    {
        spec.mFormat = {format, kComponentOrderNormal};
        spec.mWidth = width;
        spec.mHeight = height;
        spec.mPixelAspectRatio = 1;
        const uint32_t size = spec.GetAdjacentAllocationSize(6);
        block = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64));
        CImageBufferSpec::AssignAdjacentPlanes(spec, block, 6);
        // The seed is the same for every Picture, so two pictures of the same format and size
        // start with identical bytes.
        std::mt19937 random(7);
        for (uint32_t i = 0; i < size; ++i)
            block[i] = static_cast<uint8_t>(random());
    }
    ~Picture() { std::free(block); }
    // Copying is ruled out because the destructor frees the block.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    const uint8_t* Plane(int p) const { return spec.mPlanes[p]; }
    uint8_t* Plane(int p) { return spec.mPlanes[p]; }
    int Stride(int p) const { return static_cast<int>(spec.GetPlaneRowBytes(p)); }
};

// "ResampleHigh" from 1080p to 720p through the converter, beside swscale's
// Lanczos (the target peer) and libyuv's box scaler (a different filter,
// reported without a target).
void BM_ResampleHigh(benchmark::State& state)
{
    // Three parallel arrays share one index, the benchmark's format argument. A new format needs
    // an entry in each of them, a wider DenseRange and its own branch in the box scaler below.
    static constexpr int32_t kFormats[] = {k420Planar, k420SemiPlanarUV, kBGRA};
    static constexpr AVPixelFormat kSwsFormats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_BGRA};
    static constexpr const char* kNames[] = {"I420", "NV12", "BGRA"};
    const int index = static_cast<int>(state.range(0));
    const int32_t format = kFormats[index];
    Picture source(format, 1920, 1080);
    // Ours and the peer write separate pictures here, so neither finds its output already in the
    // caches from the other's turn.
    Picture ours(format, 1280, 720);
    Picture peer(format, 1280, 720);
    QVBasicConverter converter{CRelayLoggerPtr()};
    CImageConversionOptions options;
    options.mScalingMode = kResampleHigh;
    // Source and destination have the same pixel format, so the work is scaling with the Lanczos
    // filter and no change of format is asked for.
    SwsContext* sws = sws_getContext(1920, 1080, kSwsFormats[index], 1280, 720, kSwsFormats[index], SWS_LANCZOS,
                                     nullptr, nullptr, nullptr);
    const int planes = GetPlaneCount(format);
    const uint8_t* in[4] = {};
    int inStrides[4] = {};
    uint8_t* out[4] = {};
    int outStrides[4] = {};
    // Fills only the planes that the format has; the other entries stay null and zero, as swscale
    // and the box scaler calls expect for unused planes.
    for (int p = 0; p < planes; ++p) {
        in[p] = source.Plane(p);
        inStrides[p] = source.Stride(p);
        out[p] = peer.Plane(p);
        outStrides[p] = peer.Stride(p);
    }
    auto runOurs = [&] {
        benchmark::DoNotOptimize(converter.Convert(source.spec, ours.spec, options));
        benchmark::ClobberMemory();
    };
    auto runSwscale = [&] {
        // 1080 is the number of source rows passed in this call, not the output height.
        sws_scale(sws, in, inStrides, 0, 1080, out, outStrides);
        benchmark::ClobberMemory();
    };
    // The copy is always 1280 x 720 x 4 = 3686400 bytes, a 32-bit 720p frame. For I420 and NV12
    // ours_per_memcpy is thus measured against more bytes than their own output has.
    const auto [oursMs, swscaleMs, copyMs] = TimeInTurns(state, runOurs, runSwscale, size_t{1280} * 720 * 4);
    sws_freeContext(sws);
    // The box scaler, timed on its own afterwards.
    const Clock::time_point start = Clock::now();
    // A fixed number of rounds, as this measurement runs after the main loop and does not depend
    // on its iteration count.
    constexpr int kBoxRounds = 20;
    for (int i = 0; i < kBoxRounds; ++i) {
        // Each layout needs its own libyuv function. The last branch takes every remaining format
        // for 32-bit pixels, so a new planar format must be tested for before it.
        if (format == k420Planar)
            libyuv::I420Scale(in[0], inStrides[0], in[1], inStrides[1], in[2], inStrides[2], 1920, 1080, out[0],
                              outStrides[0], out[1], outStrides[1], out[2], outStrides[2], 1280, 720,
                              libyuv::kFilterBox);
        else if (format == k420SemiPlanarUV)
            libyuv::NV12Scale(in[0], inStrides[0], in[1], inStrides[1], 1920, 1080, out[0], outStrides[0], out[1],
                              outStrides[1], 1280, 720, libyuv::kFilterBox);
        else
            libyuv::ARGBScale(in[0], inStrides[0], 1920, 1080, out[0], outStrides[0], 1280, 720, libyuv::kFilterBox);
        benchmark::ClobberMemory();
    }
    // The mean over the 20 rounds: 50 ms in all give 2.5 ms.
    const double boxMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kBoxRounds;
    state.counters["ours_ms"] = oursMs;
    state.counters["swscale_lanczos_ms"] = swscaleMs;
    state.counters["ours_per_swscale"] = swscaleMs > 0 ? oursMs / swscaleMs : 0;
    state.counters["libyuv_box_ms"] = boxMs;
    state.counters["ours_per_libyuv_box"] = boxMs > 0 ? oursMs / boxMs : 0;
    state.counters["memcpy720p_ms"] = copyMs;
    state.counters["ours_per_memcpy"] = copyMs > 0 ? oursMs / copyMs : 0;
    state.SetLabel(std::string(kNames[index]) + " " + SelectResampleRows(NoxCpuInfo.featureFlags).name);
}
// Runs the three formats 0, 1 and 2; DenseRange includes its upper bound.
BENCHMARK(BM_ResampleHigh)->ArgName("format")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Rotations by 90, 180 and 270 degrees and the mirror of a 1080p picture
// through the converter, beside libyuv's I420Rotate, I420Mirror, ARGBRotate
// and ARGBMirror.
void BM_Rotate(benchmark::State& state)
{
    const int32_t code = static_cast<int32_t>(state.range(0));
    const bool rgb = state.range(1) != 0;
    const int32_t format = rgb ? kBGRA : k420Planar;
    // Only the quarter turns exchange width and height; the half turn and the mirror keep the
    // shape of the picture.
    const bool turns = code == kRotation90CW || code == kRotation90CCW;
    Picture source(format, 1920, 1080);
    // A quarter turn of 1920x1080 needs a 1080x1920 destination, for ours and for the peer alike.
    Picture ours(format, turns ? 1080 : 1920, turns ? 1920 : 1080);
    Picture peer(format, turns ? 1080 : 1920, turns ? 1920 : 1080);
    QVBasicConverter converter{CRelayLoggerPtr()};
    CImageConversionOptions options;
    options.mScalingMode = kScalingNone;
    options.mRotation = code;
    // libyuv counts its angles clockwise, so 90 degrees counterclockwise is its 270. The mirror
    // code also ends up with kRotate180 here, but that value is not used, since runPeer picks the
    // mirror functions for it.
    const libyuv::RotationMode mode = code == kRotation90CW   ? libyuv::kRotate90
                                      : code == kRotation90CCW ? libyuv::kRotate270
                                                               : libyuv::kRotate180;
    auto runOurs = [&] {
        benchmark::DoNotOptimize(converter.Convert(source.spec, ours.spec, options));
        benchmark::ClobberMemory();
    };
    auto runPeer = [&] {
        // The mirror has to be tested before the general rotation in both the BGRA and the I420
        // branches, because mode does not describe a mirror.
        if (rgb && code == kRotationHorizontal)
            libyuv::ARGBMirror(source.Plane(0), source.Stride(0), peer.Plane(0), peer.Stride(0), 1920, 1080);
        else if (rgb)
            libyuv::ARGBRotate(source.Plane(0), source.Stride(0), peer.Plane(0), peer.Stride(0), 1920, 1080, mode);
        else if (code == kRotationHorizontal)
            libyuv::I420Mirror(source.Plane(0), source.Stride(0), source.Plane(1), source.Stride(1), source.Plane(2),
                               source.Stride(2), peer.Plane(0), peer.Stride(0), peer.Plane(1), peer.Stride(1),
                               peer.Plane(2), peer.Stride(2), 1920, 1080);
        else
            libyuv::I420Rotate(source.Plane(0), source.Stride(0), source.Plane(1), source.Stride(1), source.Plane(2),
                               source.Stride(2), peer.Plane(0), peer.Stride(0), peer.Plane(1), peer.Stride(1),
                               peer.Plane(2), peer.Stride(2), 1920, 1080, mode);
        benchmark::ClobberMemory();
    };
    // The copy has the size of one picture. For BGRA the factors give 1920 x 1080 x 4 = 8294400
    // bytes, for I420 1920 x 1080 x 3 / 2 = 3110400. Multiplying by 3 before halving keeps the
    // integer result exact.
    const auto [oursMs, libraryMs, copyMs] =
        TimeInTurns(state, runOurs, runPeer, size_t{1920} * 1080 * (rgb ? 4 : 1) * (rgb ? 1 : 3) / (rgb ? 1 : 2));
    state.counters["ours_ms"] = oursMs;
    state.counters["libyuv_ms"] = libraryMs;
    state.counters["ours_per_libyuv"] = libraryMs > 0 ? oursMs / libraryMs : 0;
    // The masked timing repeats runPeer and overwrites the peer picture, which nothing reads
    // afterwards.
    SetMaskedLibyuvCounters(state, oursMs, TimeLibyuvMaskedToSSE(state, runPeer));
    state.counters["memcpy_ms"] = copyMs;
    state.counters["ours_per_memcpy"] = copyMs > 0 ? oursMs / copyMs : 0;
    // The label carries the rotation as its numeric code, the same value as the benchmark
    // argument.
    state.SetLabel(std::string(rgb ? "BGRA" : "I420") + " code " + std::to_string(code) + " " +
                   SelectRotateRows(NoxCpuInfo.featureFlags).name);
}
// Four rotation codes by two formats make eight runs.
BENCHMARK(BM_Rotate)
    ->ArgNames({"code", "rgb"})
    ->ArgsProduct({{kRotation90CW, kRotation180, kRotation90CCW, kRotationHorizontal}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Runs the given conversions once each per iteration, the one going first
// moving on by one every iteration; the mean milliseconds of each.
std::vector<double> TimeRotating(benchmark::State& state, const std::vector<std::function<void()>>& runs)
{
    // One sum for each conversion, starting at zero and indexed by its place in runs, not by the
    // turn in which it ran.
    std::vector<Clock::duration> spent(runs.size());
    size_t first = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < runs.size(); ++k) {
            // Goes round the list from a moving start: with three entries the orders are 0 1 2,
            // then 1 2 0, then 2 0 1. After three iterations each conversion has been first,
            // second and last once.
            const size_t i = (first + k) % runs.size();
            const Clock::time_point start = Clock::now();
            runs[i]();
            // Placed inside the timed span, so the writes of each conversion are counted to that
            // conversion and not to the next.
            benchmark::ClobberMemory();
            spent[i] += Clock::now() - start;
        }
        // The list must not be empty, as the modulo would then divide by zero.
        first = (first + 1) % runs.size();
    }
    std::vector<double> ms;
    // Keeps the order of runs, so the caller can read the results with the same indices it used to
    // build the list.
    for (const Clock::duration& d : spent)
        ms.push_back(Milliseconds(d, state.iterations()));
    return ms;
}

// The road of a 1080p YUY2 capture to a 720p UYVY output on one core, in
// milliseconds per frame against the 16.7 ms of 60 fps: our three steps
// through Convert (YUY2 to 4:2:0 planar, "ResampleHigh" to 720p, 4:2:0 planar
// to UYVY), beside swscale doing it in one Lanczos step and libyuv's
// YUY2ToI420, I420Scale (box filter) and I420ToUYVY, the latter also masked
// to the SSE levels.
void BM_Chain1080pYUY2To720pUYVY(benchmark::State& state)
{
    // The chain owns its source, both intermediate pictures and its output, so all memory is in
    // place before the loop starts.
    CYUY2To720pUYVYChain chain;
    // The two libraries read the very source that our chain converts, so all three start from the
    // same bytes.
    const CBenchPicture& in = chain.Source();
    // swscale and libyuv both write their final picture here. That is harmless to the result, as
    // only their times are used.
    CBenchPicture theirs(k422UYVY, 1280, 720, 9);
    // Intermediate pictures for libyuv alone; swscale goes from packed 1080p to packed 720p in one
    // call and needs none from here.
    CBenchPicture planar1080(k420Planar, 1920, 1080, 10);
    CBenchPicture planar720(k420Planar, 1280, 720, 11);
    SwsContext* sws = sws_getContext(1920, 1080, AV_PIX_FMT_YUYV422, 1280, 720, AV_PIX_FMT_UYVY422, SWS_LANCZOS,
                                     nullptr, nullptr, nullptr);
    const uint8_t* swsIn[4] = {in.Plane(0)};
    const int swsInStrides[4] = {in.Stride(0)};
    uint8_t* swsOut[4] = {theirs.Plane(0)};
    const int swsOutStrides[4] = {theirs.Stride(0)};
    bool converted = true;
    // Run() stands on the left so that it is called every time. The other way round, && would skip
    // the chain after a first failure, and the following iterations would measure nothing. Once
    // false, converted stays false.
    auto runOurs = [&] { converted = chain.Run() && converted; };
    auto runSwscale = [&] { sws_scale(sws, swsIn, swsInStrides, 0, 1080, swsOut, swsOutStrides); };
    auto runLibyuv = [&] {
        // Each step reads what the previous one wrote: packed to planar at 1080p, scaling to 720p,
        // then planar to packed.
        libyuv::YUY2ToI420(in.Plane(0), in.Stride(0), planar1080.Plane(0), planar1080.Stride(0), planar1080.Plane(1),
                           planar1080.Stride(1), planar1080.Plane(2), planar1080.Stride(2), 1920, 1080);
        libyuv::I420Scale(planar1080.Plane(0), planar1080.Stride(0), planar1080.Plane(1), planar1080.Stride(1),
                          planar1080.Plane(2), planar1080.Stride(2), 1920, 1080, planar720.Plane(0),
                          planar720.Stride(0), planar720.Plane(1), planar720.Stride(1), planar720.Plane(2),
                          planar720.Stride(2), 1280, 720, libyuv::kFilterBox);
        libyuv::I420ToUYVY(planar720.Plane(0), planar720.Stride(0), planar720.Plane(1), planar720.Stride(1),
                           planar720.Plane(2), planar720.Stride(2), theirs.Plane(0), theirs.Stride(0), 1280, 720);
        // TimeRotating has a barrier of its own after each run, but TimeLibyuvMaskedToSSE has none
        // and relies on the callable to provide it.
        benchmark::ClobberMemory();
    };
    // The order of this list fixes the indices used below: ms[0] is ours, ms[1] swscale and ms[2]
    // libyuv.
    const std::vector<double> ms = TimeRotating(state, {runOurs, runSwscale, runLibyuv});
    // Comes after TimeRotating, because the number of rounds is taken from the iterations that
    // loop has run.
    const double maskedMs = TimeLibyuvMaskedToSSE(state, runLibyuv);
    sws_freeContext(sws);
    if (!converted)
        state.SkipWithError("a step of the chain failed");
    // The time for one frame at 60 frames per second, about 16.67 ms.
    constexpr double kBudgetMs = 1000.0 / 60;
    state.counters["ours_ms"] = ms[0];
    state.counters["budget60fps_ms"] = kBudgetMs;
    // The share of a frame's time that the conversion takes on one core: 8 ms give 0.48, and
    // anything above 1 cannot keep up with 60 fps.
    state.counters["ours_per_budget"] = ms[0] / kBudgetMs;
    state.counters["swscale_lanczos_ms"] = ms[1];
    state.counters["ours_per_swscale"] = ms[1] > 0 ? ms[0] / ms[1] : 0;
    state.counters["libyuv_ms"] = ms[2];
    state.counters["ours_per_libyuv"] = ms[2] > 0 ? ms[0] / ms[2] : 0;
    SetMaskedLibyuvCounters(state, ms[0], maskedMs);
    state.SetLabel(std::string("YUY2 1080p -> I420 -> ResampleHigh 720p -> UYVY (") +
                   SelectResampleRows(NoxCpuInfo.featureFlags).name + ")");
}
BENCHMARK(BM_Chain1080pYUY2To720pUYVY)->Unit(benchmark::kMillisecond);

}  // namespace
