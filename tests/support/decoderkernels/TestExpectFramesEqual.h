#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Asserts that the decoded frames, one after another, equal the reference
// bytes, naming the first byte that differs. Callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop where it fails.
inline void TestExpectFramesEqual(const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint8_t>& expected)
{
    std::vector<uint8_t> ours;
    for (const auto& frame : frames)
        ours.insert(ours.end(), frame.begin(), frame.end());
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_EQ(int(ours[i]), int(expected[i])) << "byte " << i;
}
