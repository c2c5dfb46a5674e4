/*
 * Supplies CPU blocks of exact size: the device computes the bytes from the traits, and the block
 * starts that many bytes before the end of its guarded memory.
 */
#include "tests/support/frames/CGuardPagedMemoryBufferBlock.h"

#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"

CGuardPagedMemoryBufferBlock::CGuardPagedMemoryBufferBlock(int size)
    : mMemory(static_cast<size_t>(size)), mSize(size)
{
}

CGuardPagedMemoryBufferDevice::CGuardPagedMemoryBufferDevice() : CMemoryBufferDevice(GetCPUAdapterID(), nullptr) {}

CMemoryBufferBlockPtr CGuardPagedMemoryBufferDevice::MakeMemoryBufferBlock(const CImageTraits& traits,
                                                                           int alignmentBitsForPlanes, int)
{
    // Only a negative alignment falls back to the device's own; 0 is used as given.
    const uint32_t size = traits.GetAdjacentAllocationSize(
        alignmentBitsForPlanes >= 0 ? alignmentBitsForPlanes : GetAlignmentBitsForPlanes());
    if (size > 0x7FFFFFFFu)
        return nullptr;
    ++mBlocksMade;
    return CMemoryBufferBlockPtr(new CGuardPagedMemoryBufferBlock(static_cast<int>(size)));
}
