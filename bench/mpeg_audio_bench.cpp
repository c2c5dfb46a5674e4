// MPEG audio frames per second: the Layer II kernels (48 kHz stereo at
// 192 kbit/s, to S16 and to F32) and the Layer I kernels (writer-made stereo
// frames, to F32), with the AVX2, the SSSE3 and the scalar synthesis, beside
// libmpg123 decoding the same bytes to the same sample format. The ratios are
// printed at the end.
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
struct Frames {
    std::vector<MpegAudioHeader> headers;
    std::vector<std::vector<uint8_t>> copies;
};

Frames Split(const std::vector<uint8_t>& stream)
{
    Frames frames;
    CMpegAudioHost::Frame frame;
    for (size_t from = 0; CMpegAudioHost::FindFrame(stream, from, frame); from = frame.offset + frame.bytes) {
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

void RunKernels(benchmark::State& state, const Case& c, const Form& form)
{
    const Frames frames = Split(Stream(c.fixture));
    CMpegAudioHost host(CMpegAudioStandardTables::Shared().Tables(), {c.format, false});
    const MpegAudioFrameEntry entry = host.KernelFor(frames.headers[0]).entry;
    struct alignas(16) Output {
        uint8_t bytes[9216];
    };
    auto output = std::make_unique<Output>();
    CNoxCpuFeatureOverride level(form.features);
    MpegAudioHeader header;
    MpegAudioFrameContext& context = host.Context();
    context.header = &header;
    for (auto _ : state) {
        for (size_t i = 0; i < frames.copies.size(); ++i) {
            header = frames.headers[i];
            KernelBitCursor cursor{frames.copies[i].data(), int32_t(CMpegAudioFrameHeader::HeaderBytes(header) * 8)};
            MpegAudioFrameParams params{&context, &cursor, output->bytes, nullptr};
            if (!entry(&params)) {
                state.SkipWithError("a frame was refused");
                return;
            }
        }
        benchmark::DoNotOptimize(output->bytes[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames.copies.size()));
}

void RunMpg123(benchmark::State& state, const Case& c)
{
    const std::vector<uint8_t> stream = Stream(c.fixture);
    const Frames frames = Split(stream);
    const MpegAudioHeader& first = frames.headers[0];
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) {
        state.SkipWithError("mpg123_new failed");
        return;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(handle);
    mpg123_format(handle, CMpegAudioFrameHeader::SampleRate(first),
                  CMpegAudioFrameHeader::Channels(first) == 2 ? MPG123_STEREO : MPG123_MONO,
                  c.format == MpegAudioSampleFormat::F32 ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16);
    std::vector<uint8_t> output(size_t(1) << 16);
    size_t decodedBytes = 0;
    for (auto _ : state) {
        mpg123_open_feed(handle);
        size_t done = 0;
        decodedBytes = 0;
        int result = mpg123_decode(handle, stream.data(), stream.size(), output.data(), output.size(), &done);
        decodedBytes += done;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_decode(handle, nullptr, 0, output.data(), output.size(), &done);
            decodedBytes += done;
        }
        mpg123_close(handle);
        benchmark::DoNotOptimize(output[0]);
    }
    mpg123_delete(handle);
    const size_t frameBytes = size_t(CMpegAudioFrameHeader::SampleFrames(first)) *
                              size_t(CMpegAudioFrameHeader::Channels(first)) *
                              (c.format == MpegAudioSampleFormat::F32 ? 4 : 2);
    if (decodedBytes / frameBytes + 1 < frames.copies.size())
        state.SkipWithError("libmpg123 decoded fewer frames");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames.copies.size()));
}

const Form kForms[] = {
    {"AVX2", NoxCpuSSSE3 | NoxCpuAVX2},
    {"SSSE3", NoxCpuSSSE3},
    {"scalar", 0},
};

void Register()
{
    for (const Case& c : kCases) {
        const std::string name = std::string("MpegAudio/") + c.name;
        for (const Form& form : kForms)
            if ((NoxCpuInfo.featureFlags & form.features) == form.features)
                benchmark::RegisterBenchmark((name + "/" + form.name).c_str(),
                                             [&c, &form](benchmark::State& s) { RunKernels(s, c, form); });
        benchmark::RegisterBenchmark((name + "/libmpg123").c_str(), [&c](benchmark::State& s) { RunMpg123(s, c); });
    }
}

// Keeps each run's frame rate (the median when repeated) so that the
// ratios can be printed last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end() && !run.error_occurred)
                mRates[run.run_name.str()] = rate->second.value;
        }
    }

    void PrintRatios() const
    {
        std::printf("\nFrames per second and ratios to libmpg123:\n");
        for (const Case& c : kCases) {
            const double peer = Rate(c.name, "libmpg123");
            for (const Form& form : kForms) {
                const double rate = Rate(c.name, form.name);
                if (rate <= 0 || peer <= 0)
                    continue;
                std::printf("  %-22s %-6s %9.0f frames/s   %5.2fx libmpg123 (%.0f frames/s)\n", c.name, form.name, rate,
                            rate / peer, peer);
            }
        }
    }

private:
    double Rate(const char* name, const char* who) const
    {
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
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    mpg123_exit();
    return 0;
}
