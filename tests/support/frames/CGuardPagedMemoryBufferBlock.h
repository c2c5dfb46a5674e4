#pragma once

#include <cstddef>
#include <cstdint>

#include "portable-core/frames/memory/CMemoryBufferBlock.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "tests/support/GuardedMemory.h"

// A CPU block whose last byte lies right before a page without access, so
// that writing one byte past the block faults. The start is 16-byte aligned
// when the size is a multiple of 16.
class CGuardPagedMemoryBufferBlock : public CMemoryBufferBlock {
public:
    explicit CGuardPagedMemoryBufferBlock(int size);

    uint8_t* GetAddress() override { return mMemory.End() - mSize; }
    int32_t GetSize() override { return mSize; }

private:
    GuardedMemory mMemory;
    int32_t mSize;
};

// A CPU device whose blocks are guard-paged, of exactly the size the traits
// need at the device's plane alignment.
class CGuardPagedMemoryBufferDevice : public CMemoryBufferDevice {
public:
    CGuardPagedMemoryBufferDevice();

    CMemoryBufferBlockPtr MakeMemoryBufferBlock(const CImageTraits& traits, int alignmentBitsForPlanes,
                                                int alignmentBitsForOuterBlock) override;

    int mBlocksMade = 0;
};
