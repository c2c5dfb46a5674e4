/*
 * Turns a GPU's name into a 64-bit ID by folding four hash words into two and moving the result
 * off two reserved values.
 */
#include "portable-core/frames/metal/MetalGPUName.h"

#include "portable-core/base/NoxHash.h"

uint64_t AvoidReservedGPURegistryIDs(uint64_t value)
{
    // 0 becomes 2341, and 0x7FFFFFFFFFFFFFFF wraps to 0x7FFFFFFFFD000920.
    if (value == 0 || value == 0x7FFFFFFFFFFFFFFFull)
        return value * 0x3000005ull + 2341ull;
    return value;
}

uint64_t HashGPUName(const char* text, int length)
{
    NoxHash128State state{{0, 0, 0, 0}, 0, 1};
    HashBytes(state, text, length);
    const uint64_t high = state.accumulator[2] ^ state.accumulator[0];
    const uint64_t low = state.accumulator[3] ^ state.accumulator[1];
    return AvoidReservedGPURegistryIDs((high << 32) | low);
}
