/*
 * These tests race eight threads for the same device or library and check that one object is made
 * and shared. RunTogether releases the threads at once and joins them before the answers are read.
 * Every round builds a fresh set or chain, since the race exists only until the first object has
 * been made.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "tests/support/frames/CTestLoaderLibrarySet.h"
#include "tests/support/frames/CTestSpawningDeviceSet.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

constexpr int kThreads = 8;

// Runs body on kThreads threads released together; body(i) stores its answer.
template <class Body>
void RunTogether(Body body)
{
    // The count must equal the number of threads started below; with a larger count every thread
    // would wait forever.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads are running. The
    // rest is captured by reference and stays alive until the joins below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            body(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

TEST(FrameSetsConcurrencyTest, RacingCallersOfOneDeviceSetGetOneDevice)
{
    for (int round = 0; round < 20; ++round) {
        const CTestSpawningDeviceSetPtr set(new CTestSpawningDeviceSet(nullptr, false, {kFrameTypeMetal}));
        // Sized up front, so each thread writes only its own element and no lock is needed.
        std::vector<CAbstractFrameDevicePtr> answers(kThreads);
        RunTogether([&](int i) { answers[i] = set->GetDeviceForSpec(MakeTestSpec(kFrameTypeMetal), true, true); });
        // Checked first because eight null answers would also be equal to each other.
        ASSERT_TRUE(answers[0]);
        for (const CAbstractFrameDevicePtr& answer : answers)
            EXPECT_EQ(answer, answers[0]);
        // Equal answers alone would not reveal a second device that was made and then dropped.
        EXPECT_EQ(set->mDevicesMade.load(), 1);
        EXPECT_EQ(set->GetDeviceCount(), 1);
    }
}

TEST(FrameSetsConcurrencyTest, RacingLeavesOfOneChainGetOneDeviceFromTheRoot)
{
    for (int round = 0; round < 20; ++round) {
        CTestDeviceSetChain chain(true, true, {kFrameTypeMetal});
        std::vector<CAbstractFrameDevicePtr> answers(kThreads);
        RunTogether([&](int i) {
            // Half ask the leaf, half the middle: child before parent on every path.
            CAbstractFrameDeviceSet& asked = i % 2 == 0 ? *chain.mLeaf : *chain.mMiddle;
            answers[i] = asked.GetDeviceForSpec(MakeTestSpec(kFrameTypeMetal), true, true);
        });
        ASSERT_TRUE(answers[0]);
        for (const CAbstractFrameDevicePtr& answer : answers)
            EXPECT_EQ(answer, answers[0]);
        // Whichever set was asked, the device must be made and kept by the root.
        EXPECT_EQ(chain.mRoot->mDevicesMade.load(), 1);
        EXPECT_EQ(chain.mRoot->GetDeviceCount(), 1);
    }
}

TEST(FrameSetsConcurrencyTest, RacingCallersOfOneLibrarySetGetOneLibrary)
{
    for (int round = 0; round < 20; ++round) {
        CCountedPtr<CTestLoaderLibrarySet> set(new CTestLoaderLibrarySet());
        std::vector<CAbstractFrameLibraryPtr> answers(kThreads);
        RunTogether([&](int i) { answers[i] = set->FindOrLoadLibrary(kFrameTypeCuda, kFrameSubtypeDefault); });
        ASSERT_TRUE(answers[0]);
        for (const CAbstractFrameLibraryPtr& answer : answers)
            EXPECT_EQ(answer, answers[0]);
        // Again counts the work done, not just the result: a second load would show here even if
        // its library were discarded.
        EXPECT_EQ(set->mLoads.load(), 1);
        EXPECT_EQ(set->GetLibraryCount(), 1);
    }
}

}  // namespace
