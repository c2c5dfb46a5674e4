// The P, B and window kernels keep no state of their own either: P/B streams
// decoded on four threads at once, each through another window group,
// give the pictures, windows and results of one decode after another.
#include "tests/support/decoderkernels/mpeg2video/CMpeg2RandomStream.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Decodes four streams one after another, then the same four at once on a thread each, and expects
// equal slice results, windows and frames. Every decode builds its own kernel adapter and host, so
// the threads share only the input streams, which they read. A difference between the two runs
// therefore points to state shared beneath those objects.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

struct Result {
    std::vector<MpegDecodedFrame> frames;
    std::vector<std::vector<uint8_t>> windows;
    std::vector<uint32_t> results;
};

Result Decode(const std::vector<uint8_t>& stream, int group)
{
    CMpeg2SliceKernelAdapter kernel(group, false);
    kernel.SetWindowCrop(8, 0);
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    // The windows are read only after this call, which follows the last slice of the stream.
    kernel.FinishPicture();
    Result r{host.Frames(), kernel.WindowsByPicture(0), {}};
    for (const Mpeg2SliceRecord& record : kernel.Records())
        r.results.push_back(record.result);
    return r;
}

TEST(Mpeg2SlicePredictedConcurrency, StreamsOnFourThreadsDecodeAsOneAfterAnother)
{
    std::vector<std::vector<uint8_t>> streams;
    for (const char* name : {"mpeg2-352x288-ipb.m2v", "mpeg2-720x576-422-ipb.m2v"}) {
        std::ifstream in(kFixtures + "/" + name, std::ios::binary);
        streams.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(streams.back().empty()) << name;
    }
    streams.push_back(CMpeg2RandomStream({"fields", 1, true, false}, 3).Make());
    streams.push_back(CMpeg2RandomStream({"frames", 2, false, true}, 4).Make());
    // Paired with streams by index. Group 6 gets the 4:2:0 field stream, while the two 4:2:2
    // streams go to groups 3 and 2, whose windows are packed.
    const int groups[4] = {1, 3, 6, 2};
    std::vector<Result> alone;
    for (size_t i = 0; i < streams.size(); ++i)
        alone.push_back(Decode(streams[i], groups[i]));
    // Sized before the threads start, so each one assigns its own element and the vector never
    // reallocates under them.
    std::vector<Result> together(streams.size());
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference and stays alive until the joins below.
    for (size_t i = 0; i < streams.size(); ++i)
        threads.emplace_back([&, i] { together[i] = Decode(streams[i], groups[i]); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < streams.size(); ++i) {
        EXPECT_EQ(together[i].results, alone[i].results) << i;
        EXPECT_TRUE(together[i].windows == alone[i].windows) << i;
        ASSERT_EQ(together[i].frames.size(), alone[i].frames.size()) << i;
        for (size_t f = 0; f < alone[i].frames.size(); ++f)
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(together[i].frames[f].planes[c] == alone[i].frames[f].planes[c]) << i << " " << f;
    }
}

}  // namespace
