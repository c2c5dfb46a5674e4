/*
 * Compares the incremental hash with fixed expected numbers. Each state test starts from a zeroed
 * state, feeds it bytes, words or a pointer, and then checks the accumulator words, the bit
 * position and the mixer, since later input builds on all three. The remaining tests cover the
 * generator step, which also works on the state, and the choice of table size, which needs none.
 */
#include "portable-core/base/NoxHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

NoxHash128State Fresh() { return NoxHash128State{{0, 0, 0, 0}, 0, 0}; }

// Expected states come from an independent model of the mixer.
TEST(NoxHash, BytesMatchReferenceModel) {
    struct Case {
        const char* data;
        uint32_t accumulator[4];
        uint32_t bitPosition;
        uint32_t mixer;
    };
    // The bit position ends at eight per byte plus one, even for the empty text: "hello" gives 5 *
    // 8 + 1 = 41.
    const Case cases[] = {
        {"", {0x1b39, 0, 0, 0}, 1, 0x1b39},
        {"a", {0x99fc647, 0, 0, 0}, 9, 0x99fc626},
        {"hello", {0xf57cd4e9, 0xccfbf820, 0, 0}, 41, 0xccfbf84f},  // one word, then one byte
        {"123456789", {0xc7511f87, 0xd42484d5, 0x4d73a607, 0}, 73, 0x4d73a63e},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        NoxHash128State state = Fresh();
        HashBytes(state, c.data, static_cast<int>(std::strlen(c.data)));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(state.accumulator[i], c.accumulator[i]) << "word " << i;
        EXPECT_EQ(state.bitPosition, c.bitPosition);
        EXPECT_EQ(state.mixer, c.mixer);
    }
}

TEST(NoxHash, MixWordSpreadsAcrossWordBoundaries) {
    NoxHash128State state = Fresh();
    // Widths alternate between 9 and 32 bits, so the 32-bit values start at bits 9, 50 and 91 and
    // each crosses a word boundary. The total is 3 * 9 + 3 * 32 = 123.
    for (uint32_t i = 0; i < 6; ++i) HashMixWord(state, 0xDEADBEEFu + i, (i % 2) ? 32 : 9);
    EXPECT_EQ(state.accumulator[0], 0xf0fe7f64u);
    EXPECT_EQ(state.accumulator[1], 0x02b79760u);
    EXPECT_EQ(state.accumulator[2], 0xf3afbd45u);
    EXPECT_EQ(state.accumulator[3], 0x9fc8d0a0u);
    EXPECT_EQ(state.bitPosition, 123u);
    EXPECT_EQ(state.mixer, 0x5657c671u);
}

TEST(NoxHash, PointerHashesItsEightBytes) {
    // The address is only a bit pattern and is not dereferenced here. Its eight bytes all differ,
    // so a changed byte order would show.
    const void* p = reinterpret_cast<const void*>(uintptr_t{0x0706050403020100});
    NoxHash128State a = Fresh();
    HashPointer(a, p);
    EXPECT_EQ(a.accumulator[0], 0x0f822939u);
    EXPECT_EQ(a.accumulator[1], 0x71cdb056u);
    EXPECT_EQ(a.bitPosition, 65u);
    EXPECT_EQ(a.mixer, 0x76cbb552u);
}

TEST(NoxHash, NextLcg) {
    NoxHash128State state = Fresh();
    EXPECT_EQ(HashNextLcg(state, 0), 6969u);
    // The xor cancels only because the first call left 6969 in the state.
    EXPECT_EQ(HashNextLcg(state, 6969), 6969u);  // (6969 ^ 6969) * a + c
}

TEST(NoxHash, NextHashTableSize) {
    EXPECT_EQ(NextHashTableSize(-4), 53);
    EXPECT_EQ(NextHashTableSize(0), 53);
    EXPECT_EQ(NextHashTableSize(53), 53);
    EXPECT_EQ(NextHashTableSize(54), 97);
    EXPECT_EQ(NextHashTableSize(20000000), 50331653);
    EXPECT_EQ(NextHashTableSize(100663319), 100663319);
    // Requests above the largest size get that size, so the result can be smaller than the
    // request.
    EXPECT_EQ(NextHashTableSize(2000000000), 100663319);
}

}  // namespace
