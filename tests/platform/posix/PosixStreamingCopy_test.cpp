#include "platform/posix/PosixStreamingCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Copy = void (*)(uint8_t*, const uint8_t*, size_t);

struct CopyCase {
    size_t count;
    size_t sourceOffset;
    size_t destinationOffset;
};

// A head before the first aligned store, whole steps, single vector stores
// and a tail, from and to every alignment; a picture's line behind a 4-byte
// packet header among them.
constexpr CopyCase kCases[] = {
    {256, 0, 0},  {256, 0, 1},   {257, 4, 15},   {300, 7, 9},      {383, 0, 31},         {3840, 4, 0},
    {3840, 0, 4}, {3844, 4, 12}, {4093, 13, 3},  {65536, 0, 0},    {65536 + 17, 1, 63}, {100000, 31, 33},
};

// Copies with `copy` into 64-byte aligned storage at the case's offset and
// expects memcpy's bytes there and nothing moved around them.
void ExpectMemcpyBytes(Copy copy, const CopyCase& c)
{
    constexpr size_t kGuard = 80;
    std::vector<uint8_t> source(c.count + c.sourceOffset + kGuard);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint8_t> storage(c.count + c.destinationOffset + 2 * kGuard + 64, 0xA5);
    const size_t base = (64 - (reinterpret_cast<uintptr_t>(storage.data()) & 63)) & 63;
    const size_t at = base + kGuard + c.destinationOffset;
    std::vector<uint8_t> expected = storage;
    std::memcpy(expected.data() + at, source.data() + c.sourceOffset, c.count);

    copy(storage.data() + at, source.data() + c.sourceOffset, c.count);
    PosixStreamingCopiesDone();
    EXPECT_EQ(storage, expected) << c.count << " bytes from offset " << c.sourceOffset << " to offset "
                                 << c.destinationOffset;
}

TEST(PosixStreamingCopy, EachLevelEqualsMemcpyAtEveryAlignmentAndLength)
{
    std::vector<std::pair<const char*, Copy>> levels = {{"SSE2", &PosixCopyStreamingSSE2}};
    if (PosixStreamingCopyHasAVX2())
        levels.emplace_back("AVX2", &PosixCopyStreamingAVX2);
    for (const auto& [name, copy] : levels) {
        SCOPED_TRACE(name);
        for (const CopyCase& c : kCases)
            ExpectMemcpyBytes(copy, c);
    }
}

TEST(PosixStreamingCopy, ShortCopiesAndTheChosenLevelEqualMemcpy)
{
    const CopyCase shortCases[] = {{0, 0, 0}, {1, 3, 5}, {31, 1, 2}, {255, 1, 0}};
    for (const CopyCase& c : shortCases)
        ExpectMemcpyBytes(&PosixCopyStreaming, c);
    for (const CopyCase& c : kCases)
        ExpectMemcpyBytes(&PosixCopyStreaming, c);
}

} // namespace
