/*
 * Eight threads each build a converter with the same settings and read the same tone through it,
 * with a latch lining them up just before construction. After all have been joined, the main
 * thread compares the table addresses and the frames they left behind.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"
#include "portable-core/sound/resampling/CSampleRateConverterExact.h"
#include "tests/portable-core/sockets/SoundFixtures.h"

namespace {

using namespace sound_fixtures;

// Eight converters made at once on eight threads for a filter description no one has asked
// for yet share one coefficient table and produce the same frames.
TEST(SampleRateConverterConcurrency, EightConvertersShareOneTable)
{
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    // Both vectors get their full size before any thread starts, and each thread writes only its
    // own slot, so no lock is needed.
    std::vector<const void*> tables(kThreads);
    std::vector<std::vector<float>> outputs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto source = MakeSource(6, 2, 44100, 20000, Sine(1000.0, 44100, 0.5));
            // The source is made before the wait, so that the constructors, not the preparation,
            // run at the same moment.
            start.arrive_and_wait();
            CCountedPtr<CSampleRateConverter> pull(new CSampleRateConverter(
                CCountedPtr<CSoundPullSocket>(source.get()), 48000, CResamplingQuality{0.7, 0x100000, 1, false},
                &BlackmanWindow, kSequential));
            auto* exact = dynamic_cast<CSampleRateConverterExact*>(pull->GetResampler().get());
            tables[t] = exact ? exact->mDoubleCoefficients.get() : nullptr;
            outputs[t] = ReadFloat(*pull, kSequential, 20000, 2).samples;
        });
    for (auto& thread : threads)
        thread.join();
    // Without this check, eight null pointers would pass as one shared table.
    ASSERT_NE(tables[0], nullptr);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(tables[t], tables[0]);
        EXPECT_EQ(outputs[t], outputs[0]);
    }
}

}  // namespace
