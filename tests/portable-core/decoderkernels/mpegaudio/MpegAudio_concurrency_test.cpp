// Streams decoded on several threads at once, each with its own context and
// work record and all sharing one set of tables, give the one-thread output.
#include "tests/portable-core/decoderkernels/mpegaudio/MpegAudioFixtureFiles.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioHost.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The one-thread outputs are decoded before any thread starts, so the threads only read the
// streams and the tables. Each decode builds its own host.
TEST(MpegAudioConcurrency, StreamsOnSeveralThreadsShareTheTables)
{
    const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables();
    std::vector<std::vector<uint8_t>> streams, expected;
    for (const MpegAudioFixture& fixture : kMpegAudioFixtures) {
        streams.push_back(ReadMpegAudioFixture(fixture.stream));
        CMpegAudioHost host(tables, {MpegAudioSampleFormat::S16, false});
        expected.push_back(host.DecodeStream(streams.back()));
    }
    constexpr int kThreads = 4;
    // The outer vector gets its full size here, so each thread later writes only to its own
    // element and no lock is needed.
    std::vector<std::vector<std::vector<uint8_t>>> results(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads run; the rest is by
    // reference, which holds because the joins come before those locals die.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < streams.size(); ++i) {
                    // Each thread starts one stream further on, so different streams are decoded
                    // at the same moment: thread 1 begins with stream 1.
                    const size_t s = (i + size_t(t)) % streams.size();
                    CMpegAudioHost host(tables, {MpegAudioSampleFormat::S16, false});
                    if (round == 0)
                        results[t].resize(streams.size());
                    results[t][s] = host.DecodeStream(streams[s]);
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (size_t s = 0; s < streams.size(); ++s)
            EXPECT_TRUE(results[t][s] == expected[s]) << "thread " << t << ", " << kMpegAudioFixtures[s].stream;
}

} // namespace
