// Kernel calls on several threads at once, each on its own pictures and
// contexts, sharing the constant decoding tables and the intra masks (P and
// B streams: also the host's interpolation functions): every thread's
// pictures equal ffmpeg's.
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// The build supplies the fixture directory as a macro that expands to a string.
std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

// Reads the named fixture streams and their frame digests.
void LoadStreams(std::span<const char* const> names, std::vector<CH2HostStream>& streams,
                 std::vector<CFrameMd5File>& expected)
{
    // Both vectors grow in step with names, so one index finds a stream, its digests and its name.
    for (const char* name : names) {
        streams.push_back(CH2HostStream::Load(Fixture(std::string(name) + ".264")));
        auto md5 = CFrameMd5File::Load(Fixture(std::string(name) + ".framemd5"));
        // A failed ASSERT only returns from this function, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(md5.has_value());
        expected.push_back(*md5);
    }
}

// Starts `count` threads together on `body` (given the thread's index) and
// expects each to come back with an empty failure text.
void ExpectEveryThreadPasses(int count, const std::function<std::string(int)>& body)
{
    // Holds each thread until the last one has arrived. Otherwise the first could finish before
    // the others begin, and nothing would overlap.
    std::latch start(count);
    // One slot per thread, sized before any thread starts, so no lock is needed: no two threads
    // write the same string and the vector does not move.
    std::vector<std::string> failures(static_cast<size_t>(count));
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing t. The rest may be captured
    // by reference, as the threads are joined before this function returns.
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            failures[size_t(t)] = body(t);
        });
    // All joins come before the first read of the failure texts.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < count; ++t)
        EXPECT_EQ(failures[size_t(t)], "") << "thread " << t;
}

TEST(H2SingleStreams, ThreadsShareTheConstantTables)
{
    const char* names[] = {"cavlc-i-qp26", "cavlc-i-8x8dct", "cavlc-i-mbaff", "cavlc-i-720x64", "cabac-i-qp26",
                           "cabac-i-mbaff"};
    const CH2HostDecodeTables tables;
    auto shuffles = std::make_unique<H2IntraShuffleTable>();
    // Filled before the threads start, so none can see a half-written table.
    CH2HostIntraShuffleTable::Fill(*shuffles);
    std::vector<CH2HostStream> streams;
    std::vector<CFrameMd5File> expected;
    ASSERT_NO_FATAL_FAILURE(LoadStreams(names, streams, expected));
    ExpectEveryThreadPasses(4, [&](int t) -> std::string {
        for (int round = 0; round < 3; ++round) {
            // Thread t takes streams t, t + 1 and t + 2. Together the four threads cover all six
            // streams, and several decode the same one in different rounds.
            const size_t s = size_t(t + round) % streams.size();
            CH2SingleIntraDecoder::Options options;
            options.sharedTables = &tables;
            options.sharedShuffles = shuffles.get();
            // Odd threads ask for byte shuffles and even ones do not, so both ways run side by
            // side on the shared masks.
            options.byteShuffles = (t & 1) != 0;
            // A new decoder for each round, so no state passes from one stream to the next.
            CH2SingleIntraDecoder decoder(options);
            std::string error;
            if (!decoder.Decode(streams[s], error))
                return error;
            for (size_t f = 0; f < decoder.Frames().size(); ++f)
                if (CFrameMd5File::Md5Hex(decoder.Frames()[f]) != expected[s].Frames()[f].md5)
                    return std::string(names[s]) + " frame " + std::to_string(f);
        }
        return "";
    });
}

TEST(H2SingleStreams, InterStreamsOnSeveralThreads)
{
    const char* names[] = {"cavlc-p-ref4-partitions", "cavlc-b-spatial", "cavlc-b-temporal", "cavlc-p-weightp",
                           "cavlc-pb-mbaff", "cabac-p-ref4-partitions", "cabac-b-temporal", "cabac-pb-mbaff"};
    const CH2HostDecodeTables tables;
    auto shuffles = std::make_unique<H2IntraShuffleTable>();
    CH2HostIntraShuffleTable::Fill(*shuffles);
    std::vector<CH2HostStream> streams;
    std::vector<CFrameMd5File> expected;
    ASSERT_NO_FATAL_FAILURE(LoadStreams(names, streams, expected));
    ExpectEveryThreadPasses(4, [&](int t) -> std::string {
        for (int round = 0; round < 2; ++round) {
            // Indices 2t and 2t + 1 give each of the eight streams to exactly one thread.
            const size_t s = size_t(2 * t + round) % streams.size();
            CH2SingleDecoder::Options options;
            options.sharedTables = &tables;
            options.sharedShuffles = shuffles.get();
            CH2SingleDecoder decoder(options);
            std::string error;
            if (!decoder.Decode(streams[s], error))
                return error;
            // The count is compared first because the loop below indexes the expected frames by
            // the decoder's frame number.
            if (decoder.Frames().size() != expected[s].Frames().size())
                return std::string(names[s]) + ": frame count";
            for (size_t f = 0; f < decoder.Frames().size(); ++f)
                if (CFrameMd5File::Md5Hex(decoder.Frames()[f]) != expected[s].Frames()[f].md5)
                    return std::string(names[s]) + " frame " + std::to_string(f);
        }
        return "";
    });
}

}  // namespace
