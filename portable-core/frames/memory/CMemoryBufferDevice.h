#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/memory/CMemoryBufferBlock.h"
#include "portable-core/imageconversion/CImageTraits.h"

// The CPU backend's device: makes CPU frames and the blocks that hold their
// planes. Planes are laid out with mAlignmentBitsForPlanes (16 bytes by
// default); a block's start is aligned with mAlignmentBitsForOuterBlock (64
// bytes by default).
class CMemoryBufferDevice : public CAbstractFrameDevice {
public:
    static constexpr int32_t kDefaultAlignmentBitsForPlanes = 4;
    static constexpr int32_t kDefaultAlignmentBitsForOuterBlock = 6;

    // A null adapter is the shared CPU adapter; an adapter that is not a CPU
    // throws 0x8BF50002.
    CMemoryBufferDevice(const CCountedPtr<CAbstractAdapterID>& adapter, const CRelayLoggerPtr& logger,
                        int alignmentBitsForPlanes, int alignmentBitsForOuterBlock);
    CMemoryBufferDevice(const CCountedPtr<CAbstractAdapterID>& adapter, const CRelayLoggerPtr& logger);
    ~CMemoryBufferDevice() override;

    CAbstractFrameType GetType() override;
    CCountedPtr<CAbstractAdapterID> GetAdapterID() override;
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    // "[" device fields " PlaneAlignBits:4 BlockAlignBits:6]".
    void Print(CLogText& text) override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;
    // A block for every plane of the traits, one after another; negative bits
    // take the device's. Null (with a level-4 line) when the traits cannot
    // be laid out or the memory cannot be had.
    virtual CMemoryBufferBlockPtr MakeMemoryBufferBlock(const CImageTraits& traits, int alignmentBitsForPlanes,
                                                        int alignmentBitsForOuterBlock);

    int32_t GetAlignmentBitsForPlanes() const { return mAlignmentBitsForPlanes; }
    int32_t GetAlignmentBitsForOuterBlock() const { return mAlignmentBitsForOuterBlock; }

private:
    CCountedPtr<CAbstractAdapterID> mAdapter;
    int32_t mAlignmentBitsForPlanes;
    int32_t mAlignmentBitsForOuterBlock;
};

using CMemoryBufferDevicePtr = CCountedPtr<CMemoryBufferDevice>;
