#pragma once

#include <cstdint>

// A 128-bit hash built from a linear congruential mixer; the hash of specs
// and pointers in the core's hash tables. The caller initialises the state;
// the accumulator is the hash.
struct NoxHash128State {
    uint32_t accumulator[4];
    uint32_t bitPosition;
    uint32_t mixer;
};

void HashMixWord(NoxHash128State& state, uint32_t word, int bitCount);
// Little-endian 32-bit words while more than 4 bytes remain, then the tail
// with bit counts 9, 17, 25 or 33 (the word 0 with 1 for no bytes).
void HashBytes(NoxHash128State& state, const void* data, int count);
void HashPointer(NoxHash128State& state, const void* pointer);
uint32_t HashNextLcg(NoxHash128State& state, uint32_t word);

// The first bucket-count prime at least n; 100663319 beyond the table.
int NextHashTableSize(int n);
