/*
 * Two threads read LED animation files from different folders at the same time, and each result is
 * checked against the second value that only that thread's folder holds.
 */
#include "engine/usb/chip/KX200_LEDAnimationFile.h"

#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <thread>

namespace {

// Two boards whose first pattern selections come at the same moment read
// the animation files of their own folders.
TEST(LEDAnimationFileConcurrencyTest, TwoBoardsReadTheirOwnFoldersAtOnce)
{
    CTestTemporaryFolder first("ani-first");
    CTestTemporaryFolder second("ani-second");
    std::ofstream(first.Path("01.ani"), std::ios::binary) << "1\n111\n0\n0\n";
    std::ofstream(second.Path("01.ani"), std::ios::binary) << "1\n222\n0\n0\n";

    // Holds each thread until the other has arrived, so that their 200 reads start together.
    std::latch start(2);
    // Each thread counts in its own element, and both are read only after the joins, so no lock is
    // needed.
    int wrong[2] = {};
    auto read = [&start, &wrong](int board, const std::string folder, int32_t secondValue) {
        start.arrive_and_wait();
        for (int i = 0; i < 200; ++i) {
            const std::vector<KX200_LEDAnimationFile> files = KX200_ReadAllAnimations(folder);
            if (files.size() != 1 || files[0].secondValue != secondValue)
                ++wrong[board];
        }
    };
    std::thread a(read, 0, first.GetPath(), 111);
    std::thread b(read, 1, second.GetPath(), 222);
    a.join();
    b.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

} // namespace
