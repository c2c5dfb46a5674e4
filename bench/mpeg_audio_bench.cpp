// MPEG audio frames per second: the Layer II kernels (48 kHz stereo at
// 192 kbit/s, to S16 and to F32) and the Layer I kernels (writer-made stereo
// frames, to F32), with the AVX2, the SSSE3 and the scalar synthesis, beside
// libmpg123 decoding the same bytes to the same sample format, and the form
// the dispatcher picks and libmpg123 in turns within each iteration. The
// ratios are printed at the end.
#include "BenchTurns.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioFrameHeader.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioHost.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Register combines each case with the synthesis forms the CPU can run, with libmpg123, and with a
// run that alternates the two. Every run loads the fixture, repeats it and splits it into frames
// before timing; CKernelRun then calls the kernel entry frame by frame, while CMpg123Run feeds the
// unsplit stream and uses the split only for the first header and the frame count. RatioReporter
// stores rates by benchmark name, and PrintRatios builds the same names again to find them, so the
// names in the two tables tie registration and printing together.
constexpr int kRepeats = 16;  // the fixture's frames, this many times over

struct Case {
    const char* name;
    const char* fixture;
    MpegAudioSampleFormat format;
};
const Case kCases[] = {
    {"Layer2-48k-stereo-S16", "mp2-48k-stereo-192k.mp2", MpegAudioSampleFormat::S16},
    {"Layer2-48k-stereo-F32", "mp2-48k-stereo-192k.mp2", MpegAudioSampleFormat::F32},
    {"Layer1-48k-stereo-F32", "layer1-writer-stereo.mp1", MpegAudioSampleFormat::F32},
};

// A fixture that cannot be opened gives an empty stream. Both run classes read the first frame's
// header without a test, so the fixture must hold at least one frame.
std::vector<uint8_t> Stream(const char* fixture)
{
    std::ifstream in(std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/" + fixture, std::ios::binary);
    const std::vector<uint8_t> once{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> stream;
    for (int i = 0; i < kRepeats; ++i)
        stream.insert(stream.end(), once.begin(), once.end());
    return stream;
}

// The frames of a stream, each in a zero-padded copy as the host makes them.
struct FrameCopies {
    std::vector<MpegAudioHeader> headers;
    std::vector<std::vector<uint8_t>> copies;
};

FrameCopies Split(const std::vector<uint8_t>& stream)
{
    FrameCopies frames;
    CMpegAudioHost::Frame frame;
    // The search resumes behind the frame just found, at its offset and not at the old position,
    // so bytes skipped before a frame are not searched again. A 576-byte frame at offset 0 (192
    // kbit/s at 48 kHz in Layer II) moves the search to 576.
    for (size_t from = 0; CMpegAudioHost::FindFrame(stream, from, frame); from = frame.offset + frame.bytes) {
        // CopyBytes must be no less than the frame's size, as the copy below writes that many
        // bytes; what lies behind them stays zero.
        std::vector<uint8_t> copy(CMpegAudioFrameHeader::CopyBytes(frame.header), 0);
        std::memcpy(copy.data(), stream.data() + frame.offset, frame.bytes);
        frames.headers.push_back(frame.header);
        frames.copies.push_back(std::move(copy));
    }
    return frames;
}

// The synthesis forms, by the feature bits the dispatcher is left to see.
struct Form {
    const char* name;
    uint32_t features;
};

// Our kernel on every frame of a case, set up before timing; Decode runs the
// frames once.
class CKernelRun {
public:
    explicit CKernelRun(const Case& c)
        : mFrames(Split(Stream(c.fixture))), mHost(CMpegAudioStandardTables::Shared().Tables(), {c.format, false}),
          mEntry(mHost.KernelFor(mFrames.headers[0]).entry), mOutput(std::make_unique<Output>())
    {
        // The context keeps the address of this member, so Decode changes the header by assigning
        // to it. A copied or moved object would still have its context point at the old one.
        mHost.Context().header = &mHeader;
    }
    size_t FrameCount() const { return mFrames.copies.size(); }
    // False when a frame was refused.
    bool Decode()
    {
        MpegAudioFrameContext& context = mHost.Context();
        for (size_t i = 0; i < mFrames.copies.size(); ++i) {
            // Must come before the entry is called, because the context reads the header through
            // its pointer to mHeader.
            mHeader = mFrames.headers[i];
            // The cursor counts in bits and starts behind the header: 4 header bytes give 32.
            KernelBitCursor cursor{mFrames.copies[i].data(), int32_t(CMpegAudioFrameHeader::HeaderBytes(mHeader) * 8)};
            // The frames share one output buffer, so after a pass only the last frame's samples
            // are left.
            MpegAudioFrameParams params{&context, &cursor, mOutput->bytes, nullptr};
            if (!mEntry(&params))
                return false;
        }
        benchmark::DoNotOptimize(mOutput->bytes[0]);
        return true;
    }

private:
    struct alignas(16) Output {
        // A stereo Layer II frame in F32 takes 1152 * 2 * 4 = 9216 bytes and just fits; a larger
        // format would need more room here.
        uint8_t bytes[9216];
    };
    // Members are initialised in the order declared, and mEntry is looked up with both the host
    // and the first header, so the frames and the host must stay above it.
    FrameCopies mFrames;
    CMpegAudioHost mHost;
    MpegAudioFrameEntry mEntry;
    std::unique_ptr<Output> mOutput;
    MpegAudioHeader mHeader{};
};

void RunKernels(benchmark::State& state, const Case& c, const Form& form)
{
    CKernelRun run(c);
    // Limits the features for the timed decodes. Register has already checked that the CPU has
    // these bits, so the value never claims an instruction set that is absent.
    CNoxCpuFeatureOverride level(form.features);
    for (auto _ : state)
        if (!run.Decode()) {
            // Leaves before the item count is set, so a refused frame yields no rate.
            state.SkipWithError("a frame was refused");
            return;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(run.FrameCount()));
}

// libmpg123 on the same bytes to the same format, made before timing; Decode
// feeds the whole stream once and answers the bytes put out.
class CMpg123Run {
public:
    explicit CMpg123Run(const Case& c) : mStream(Stream(c.fixture)), mFormat(c.format)
    {
        const FrameCopies frames = Split(mStream);
        mFirst = frames.headers[0];
        mFrames = frames.copies.size();
        int error = MPG123_OK;
        mHandle = mpg123_new(nullptr, &error);
        // The handle stays null and the output empty; a caller has to ask Opened before Decode.
        if (!mHandle)
            return;
        mpg123_param(mHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears the formats the library would accept, so that the one set next is the only choice
        // and both decoders produce the same sample type. The order matters: called afterwards, it
        // would clear that one too.
        mpg123_format_none(mHandle);
        mpg123_format(mHandle, CMpegAudioFrameHeader::SampleRate(mFirst),
                      CMpegAudioFrameHeader::Channels(mFirst) == 2 ? MPG123_STEREO : MPG123_MONO,
                      c.format == MpegAudioSampleFormat::F32 ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16);
        mOutput.resize(size_t(1) << 16);
    }
    ~CMpg123Run()
    {
        if (mHandle)
            mpg123_delete(mHandle);
    }
    // Two objects with the same handle would both delete it.
    CMpg123Run(const CMpg123Run&) = delete;
    CMpg123Run& operator=(const CMpg123Run&) = delete;
    bool Opened() const { return mHandle != nullptr; }
    size_t FrameCount() const { return mFrames; }
    size_t Decode()
    {
        // Opens the feed again in each pass, and the close at the end drops the decoder's state,
        // so every pass starts from the beginning of the stream.
        mpg123_open_feed(mHandle);
        size_t done = 0;
        size_t decodedBytes = 0;
        // Hands over the whole stream at once; the library buffers it, and the calls in the loop
        // pass no input and only fetch more output.
        int result = mpg123_decode(mHandle, mStream.data(), mStream.size(), mOutput.data(), mOutput.size(), &done);
        decodedBytes += done;
        // A new-format result announces the output format and is no end, so the loop goes on. It
        // stops at any other result, normally the request for more input, and the bytes of that
        // last call are counted too.
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_decode(mHandle, nullptr, 0, mOutput.data(), mOutput.size(), &done);
            decodedBytes += done;
        }
        mpg123_close(mHandle);
        benchmark::DoNotOptimize(mOutput[0]);
        return decodedBytes;
    }
    // Whether a decode that put out these bytes gave (about) every frame.
    bool DecodedAll(size_t decodedBytes) const
    {
        // Stereo Layer II in S16 gives 1152 * 2 * 2 = 4608 bytes per frame. The + 1 below allows
        // one frame to be missing: of 160 frames, 159 pass and 158 fail.
        const size_t frameBytes = size_t(CMpegAudioFrameHeader::SampleFrames(mFirst)) *
                                  size_t(CMpegAudioFrameHeader::Channels(mFirst)) *
                                  (mFormat == MpegAudioSampleFormat::F32 ? 4 : 2);
        return decodedBytes / frameBytes + 1 >= mFrames;
    }

private:
    std::vector<uint8_t> mStream;
    MpegAudioSampleFormat mFormat;
    MpegAudioHeader mFirst{};
    size_t mFrames = 0;
    mpg123_handle* mHandle = nullptr;
    std::vector<uint8_t> mOutput;
};

void RunMpg123(benchmark::State& state, const Case& c)
{
    CMpg123Run run(c);
    if (!run.Opened()) {
        state.SkipWithError("mpg123_new failed");
        return;
    }
    size_t decodedBytes = 0;
    for (auto _ : state)
        decodedBytes = run.Decode();
    // Looks at the last pass only, as each one overwrites the count. The rate below would be too
    // high if the library had skipped frames.
    if (!run.DecodedAll(decodedBytes))
        state.SkipWithError("libmpg123 decoded fewer frames");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(run.FrameCount()));
}

// The form the dispatcher picks and libmpg123 in turns (bench/BenchTurns.h).
void RunInTurns(benchmark::State& state, const Case& c)
{
    // No feature override here, so the kernels run with the features the CPU reports.
    CKernelRun ours(c);
    CMpg123Run peer(c);
    if (!peer.Opened()) {
        state.SkipWithError("mpg123_new failed");
        return;
    }
    bool ok = true;
    size_t decodedBytes = 0;
    {
        CBenchTurns turns(state, double(ours.FrameCount()));
        for (auto _ : state)
            turns.Turn([&] { ok &= ours.Decode(); }, [&] { decodedBytes = peer.Decode(); });
    }
    // ok stays false after a refusal in any pass, while the peer is judged by its last pass.
    if (!ok || !peer.DecodedAll(decodedBytes))
        state.SkipWithError("a frame was refused, or libmpg123 decoded fewer frames");
}

// The scalar form has no feature bits, so its test in Register passes on every CPU.
const Form kForms[] = {
    {"AVX2", NoxCpuSSSE3 | NoxCpuAVX2},
    {"SSSE3", NoxCpuSSSE3},
    {"scalar", 0},
};

void Register()
{
    // The lambdas run later, after this function has returned. They may hold references because
    // the loops bind to elements of the two namespace-scope tables and not to local copies.
    for (const Case& c : kCases) {
        const std::string name = std::string("MpegAudio/") + c.name;
        for (const Form& form : kForms)
            if ((NoxCpuInfo.featureFlags & form.features) == form.features)
                benchmark::RegisterBenchmark((name + "/" + form.name).c_str(),
                                             [&c, &form](benchmark::State& s) { RunKernels(s, c, form); });
        benchmark::RegisterBenchmark((name + "/libmpg123").c_str(), [&c](benchmark::State& s) { RunMpg123(s, c); });
        benchmark::RegisterBenchmark((name + "/turns").c_str(), [&c](benchmark::State& s) { RunInTurns(s, c); })
            ->UseManualTime();
    }
}

// Keeps each run's frame rate (the median when repeated) so that the
// ratios can be printed last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median arrives after the single runs and replaces their values
            // under the same name. Other aggregates are passed over, or a mean or deviation could
            // take its place.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end() && !run.error_occurred)
                mRates[run.run_name.str()] = rate->second.value;
            const auto ratio = run.counters.find("rate_ratio");
            // Stored under the bare registered name: the full name of a manual-time run ends in
            // "/manual_time", and the lookup of "turns" would miss it.
            if (ratio != run.counters.end() && !run.error_occurred)
                mRates[run.run_name.function_name] = ratio->second.value;
        }
    }

    void PrintRatios() const
    {
        std::printf("\nFrames per second and ratios to libmpg123:\n");
        for (const Case& c : kCases) {
            const double peer = Rate(c.name, "libmpg123");
            for (const Form& form : kForms) {
                const double rate = Rate(c.name, form.name);
                // Rate answers 0 for a run that was filtered out, failed or was never registered,
                // so this leaves out its line and also prevents a division by zero.
                if (rate <= 0 || peer <= 0)
                    continue;
                std::printf("  %-22s %-6s %9.0f frames/s   %5.2fx libmpg123 (%.0f frames/s)\n", c.name, form.name, rate,
                            rate / peer, peer);
            }
            const double turns = Rate(c.name, "turns");
            if (turns > 0)
                std::printf("  %-22s in turns with libmpg123: rate ratio %.2f\n", c.name, turns);
        }
    }

private:
    double Rate(const char* name, const char* who) const
    {
        // Builds the key as Register does, for example "MpegAudio/Layer1-48k-stereo-F32/SSSE3".
        const auto found = mRates.find(std::string("MpegAudio/") + name + "/" + who);
        return found == mRates.end() ? 0 : found->second;
    }

    std::map<std::string, double> mRates;
};

} // namespace

int main(int argc, char** argv)
{
    if (mpg123_init() != MPG123_OK)
        return 1;
    benchmark::Initialize(&argc, argv);
    // The benchmarks are added at run time, as the CPU decides which forms exist, and this must
    // happen before they are run.
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    mpg123_exit();
    return 0;
}
