#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Writes bit fields most significant bit first, as coded streams store them:
// the base of the syntax writers that make kernel test streams.
class CKernelBitWriter {
public:
    // u(n): the low count bits of value, 0 <= count <= 32.
    void PutBits(uint32_t value, int count);
    void PutBit(bool bit) { PutBits(bit ? 1 : 0, 1); }
    // Whole bytes, each as an 8-bit field (at any bit position).
    void PutBytes(std::span<const uint8_t> bytes);
    // Fills with fillBit up to the next byte boundary.
    void AlignToByte(int fillBit = 0);

    size_t BitCount() const { return mBitCount; }
    bool IsByteAligned() const { return (mBitCount & 7) == 0; }
    // The written bytes; a partial last byte has zeros in its unwritten bits.
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
    size_t mBitCount = 0;
};
