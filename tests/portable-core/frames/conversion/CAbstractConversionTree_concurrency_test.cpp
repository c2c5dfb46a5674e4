/*
 * Builds conversion trees on eight threads at once to check that their numbers are distinct and
 * consecutive, then checks how a tree prints its number and name.
 */
#include "portable-core/frames/conversion/CAbstractConversionTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ConversionTreeNumbers, DistinctAcrossThreadsAndPrintedWithTheirName)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 50;
    std::vector<int32_t> ids(kThreads * kEach);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Holds every thread until all eight have arrived, so that the constructions really
            // overlap.
            start.arrive_and_wait();
            // Each thread writes only its own 50 slots, thread 2 for example 100 to 149, so the
            // vector needs no lock.
            for (int i = 0; i < kEach; ++i)
                ids[t * kEach + i] = CAbstractConversionTree(CAbstractFrameConversion(), nullptr).GetTreeID();
        });
    for (std::thread& thread : threads)
        thread.join();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    // Numbers start at 1 and leave no gaps.
    EXPECT_GE(ids.front(), 1);
    // The 400 numbers are already known to be distinct, so a spread of 399 leaves no room for a
    // gap.
    EXPECT_EQ(ids.back() - ids.front(), kThreads * kEach - 1);

    const CAbstractConversionTree unnamed(CAbstractFrameConversion(), "");
    CLogText plain;
    unnamed.PrintLogName(plain);
    EXPECT_EQ(std::string(plain.GetText()), "AbstractConversion " + std::to_string(unnamed.GetTreeID()));
    const CAbstractConversionTree named(CAbstractFrameConversion(), "scaler");
    CLogText text;
    named.PrintLogName(text);
    EXPECT_EQ(std::string(text.GetText()), "AbstractConversion " + std::to_string(named.GetTreeID()) + " (scaler)");
}

} // namespace
