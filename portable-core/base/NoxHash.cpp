/*
 * Mixes 32-bit words into a 128-bit accumulator, with a bit position that decides where each mixed
 * word lands. Bytes and pointers are cut into words for HashMixWord, and the order of calls
 * matters, since mixer and position carry over.
 */
#include "portable-core/base/NoxHash.h"

#include <cstring>

namespace {

constexpr uint32_t kLcgMultiplier = 1664525u;
constexpr uint32_t kLcgIncrement = 6969u;

constexpr int kBucketPrimes[] = {53,      97,      193,      389,      769,      1543,     3079,
                                 6151,    12289,   24593,    49157,    98317,    196613,   393241,
                                 786433,  1572869, 3145739,  6291469,  12582917, 50331653, 100663319};

uint32_t LoadLittleEndian(const unsigned char* bytes, int count) {
    uint32_t word = 0;
    for (int i = 0; i < count; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return word;
}

}  // namespace

uint32_t HashNextLcg(NoxHash128State& state, uint32_t word) {
    state.mixer = (state.mixer ^ word) * kLcgMultiplier + kLcgIncrement;
    return state.mixer;
}

void HashMixWord(NoxHash128State& state, uint32_t word, int bitCount) {
    const uint32_t v = HashNextLcg(state, word) ^ word;
    const uint32_t p = state.bitPosition;
    // At position 40, i is 1 and s is 8: v >> 8 goes into word 1 and v << 24 into word 2.
    const uint32_t i = (p / 32) % 4;
    const uint32_t s = p % 32;
    state.accumulator[i] ^= v >> s;
    // A shift by 32 would be undefined, so an aligned word skips this.
    if (s != 0) state.accumulator[(i + 1) % 4] ^= v << (32 - s);
    state.bitPosition = p + static_cast<uint32_t>(bitCount);
}

void HashBytes(NoxHash128State& state, const void* data, int count) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || count <= 0) {
        HashMixWord(state, 0, 1);
        return;
    }
    while (count > 4) {
        HashMixWord(state, LoadLittleEndian(bytes, 4), 32);
        bytes += 4;
        count -= 4;
    }
    // One to four bytes are left: eight bytes give one full word and a four-byte tail counted as
    // 33 bits.
    HashMixWord(state, LoadLittleEndian(bytes, count), 8 * count + 1);
}

void HashPointer(NoxHash128State& state, const void* pointer) {
    const uint64_t value = reinterpret_cast<uintptr_t>(pointer);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    HashBytes(state, bytes, 8);
}

int NextHashTableSize(int n) {
    for (int prime : kBucketPrimes)
        if (prime >= n) return prime;
    // Here n exceeds the largest prime, so the result is smaller than n.
    return kBucketPrimes[sizeof(kBucketPrimes) / sizeof(kBucketPrimes[0]) - 1];
}
