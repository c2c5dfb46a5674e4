// The kernels keep no state of their own: streams decoded on four threads at
// once, sharing only the read-only decode tables, give the pictures and
// results of one decode after another.
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Decodes four streams one by one for a baseline, then again with one thread per stream, and
// compares slice results and planes exactly. Each Decode call builds its own adapter and host, so
// a difference points to state shared between the kernels.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

struct Result {
    std::vector<MpegDecodedFrame> frames;
    std::vector<uint32_t> results;
};

Result Decode(const std::vector<uint8_t>& stream)
{
    CMpeg2SliceKernelAdapter kernel;
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    Result r{host.Frames(), {}};
    for (const Mpeg2SliceRecord& record : kernel.Records())
        r.results.push_back(record.result);
    return r;
}

TEST(Mpeg2SliceIMapConcurrency, StreamsOnFourThreadsDecodeAsOneAfterAnother)
{
    // The first and last names are the same, so two threads also work on identical content.
    const char* const names[4] = {"mpeg2-352x288-intra.m2v", "mpeg2-352x288-intra-alt.m2v",
                                  "mpeg2-720x576-422-intra.m2v", "mpeg2-352x288-intra.m2v"};
    std::vector<std::vector<uint8_t>> streams;
    for (const char* name : names) {
        std::ifstream in(kFixtures + "/" + name, std::ios::binary);
        streams.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(streams.back().empty()) << name;
    }
    std::vector<Result> alone;
    for (const auto& stream : streams)
        alone.push_back(Decode(stream));
    // Sized before the threads start: each thread assigns only its own element, and the vector
    // never reallocates under them.
    std::vector<Result> together(streams.size());
    std::vector<std::thread> threads;
    // i is captured by value because the loop changes it while the threads run.
    for (size_t i = 0; i < streams.size(); ++i)
        threads.emplace_back([&, i] { together[i] = Decode(streams[i]); });
    // All threads must be joined before the results are read.
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < streams.size(); ++i) {
        EXPECT_EQ(together[i].results, alone[i].results) << names[i];
        ASSERT_EQ(together[i].frames.size(), alone[i].frames.size()) << names[i];
        for (size_t f = 0; f < alone[i].frames.size(); ++f)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(together[i].frames[f].planes[c], alone[i].frames[f].planes[c]) << names[i] << " " << f;
    }
}

}  // namespace
