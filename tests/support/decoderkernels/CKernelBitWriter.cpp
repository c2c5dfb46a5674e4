/*
 * Appends bit fields to a byte vector, with every write going through PutBits so that the bit
 * count and the bytes stay in step.
 */
#include "tests/support/decoderkernels/CKernelBitWriter.h"

#include <stdexcept>

void CKernelBitWriter::PutBits(uint32_t value, int count)
{
    if (count < 0 || count > 32)
        throw std::invalid_argument("a field has 0 to 32 bits");
    for (int bit = count - 1; bit >= 0; --bit) {
        // Starts a zeroed byte at each boundary, so only one bits need setting: value 5 in 3 bits
        // gives 0xA0.
        if ((mBitCount & 7) == 0)
            mBytes.push_back(0);
        if ((value >> bit) & 1)
            mBytes.back() |= uint8_t(0x80u >> (mBitCount & 7));
        ++mBitCount;
    }
}

void CKernelBitWriter::PutBytes(std::span<const uint8_t> bytes)
{
    for (uint8_t byte : bytes)
        PutBits(byte, 8);
}

void CKernelBitWriter::AlignToByte(int fillBit)
{
    while (!IsByteAligned())
        PutBit(fillBit != 0);
}
