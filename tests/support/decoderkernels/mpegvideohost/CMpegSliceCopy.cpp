/*
 * Lays out a slice, its closing start code and zeros in a guarded buffer.
 */
#include "tests/support/decoderkernels/mpegvideohost/CMpegSliceCopy.h"

#include <cstring>

size_t CMpegSliceCopy::PaddedSize(size_t sliceSize)
{
    // A multiple of 16, so that the aligned copy ends exactly at the guard.
    const size_t size = sliceSize + 4 + kZeroPadding;
    // Rounds up: a 100-byte slice needs 100 + 4 + 1024 = 1128 bytes and gets 1136, the excess
    // becoming further zeros.
    return (size + 15) & ~size_t(15);
}

CMpegSliceCopy::CMpegSliceCopy(std::span<const uint8_t> unit, std::span<const uint8_t, 4> nextStartCode)
    : mSliceSize(unit.size()), mBuffer(PaddedSize(unit.size()), CKernelGuardedBuffer::Flush::End)
{
    uint8_t* data = mBuffer.Data();
    if (!unit.empty())
        std::memcpy(data, unit.data(), unit.size());
    std::memcpy(data + unit.size(), nextStartCode.data(), 4);
    std::memset(data + unit.size() + 4, 0, mBuffer.Size() - unit.size() - 4);
}
