#pragma once

#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"

#include <cstdint>
#include <span>

// A slice as the kernels read it: a copy of the slice (start code, header
// and macroblocks), then the start code that ends it and 1 KiB of zeros,
// the last byte right before a PROT_NONE page. The zeros end any macroblock
// of damaged data long before the guard, since every table maps the zeros to
// a start code or an invalid value; the kernels' 32-bit reads past the last
// coded bit stay inside.
class CMpegSliceCopy {
public:
    static constexpr size_t kZeroPadding = 1024;

    // unit: the slice's bytes from its start code; nextStartCode: the four
    // bytes that follow it in the stream (a sequence end code when none do).
    CMpegSliceCopy(std::span<const uint8_t> unit, std::span<const uint8_t, 4> nextStartCode);

    const uint8_t* Data() const { return mBuffer.Data(); }
    size_t Size() const { return mBuffer.Size(); }
    size_t SliceSize() const { return mSliceSize; }
    const uint8_t* Guard() const { return mBuffer.TrailingGuard(); }

private:
    static size_t PaddedSize(size_t sliceSize);

    size_t mSliceSize;
    CKernelGuardedBuffer mBuffer;
};
