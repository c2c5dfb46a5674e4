#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/memory/CMappedFrameBlock.h"
#include "portable-core/frames/memory/CMemoryBufferBlock.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"

// A frame in CPU memory: its traits and plane pointers, and the block the
// planes lie in (none when the creator owns the memory). Its memory is its
// mapping, so mapping costs a copy of the buffer's description.
//
// A frame that lays its planes out in a block checks that the block holds
// them: 0x80004005 for a block too small, or for traits that cannot be laid
// out; 0x8000FFFF when the block's memory kind disagrees with the subtype.
class CMemoryBufferFrame : public CAbstractFrame {
public:
    // A new block from the device (a device of its own when null).
    CMemoryBufferFrame(const CMemoryBufferDevicePtr& device, const CAbstractFrameSpec& spec);
    // A pooled frame of the store's frame description; its device must be a CPU device
    // (else 0x80004003).
    explicit CMemoryBufferFrame(const CAbstractFrameStorePtr& store);
    // A frame over the block given (a new one when null); the frame description is made
    // here: type 2 on the device's adapter, subtype 2 for slow memory.
    CMemoryBufferFrame(const CImageTraits& traits, const CMemoryBufferBlockPtr& block,
                       const CMemoryBufferDevicePtr& device, const CAbstractFrameMapMode& mode);
    // A frame over the creator's planes, taken as given; the creator keeps
    // them alive as long as the frame.
    CMemoryBufferFrame(const CImageBufferSpec& buffer, const CMemoryBufferDevicePtr& device,
                       const CAbstractFrameMapMode& mode);
    // A CPU view of a mapped frame of another library; the view holds the
    // mapping open and counts as one more alias of that frame.
    CMemoryBufferFrame(const CMappedFrameBlockPtr& mapped, const CMemoryBufferDevicePtr& device);
    // The same planes and block; no aliasing parent, no store.
    CMemoryBufferFrame(const CMemoryBufferFrame& other);
    // Takes the other's frame description, planes and block (the device stays); throws
    // 0x80004003 when either frame belongs to a frame store.
    CMemoryBufferFrame& operator=(const CMemoryBufferFrame& other);
    ~CMemoryBufferFrame() override;

    // Kind 1 (memory) adds the planes' unaligned size and 160.
    int64_t GetResourceUsage(int kind) override;
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    AFResult DoUnmap() override;

    const CImageBufferSpec& GetBufferSpec() const { return mBuffer; }
    const CMemoryBufferBlockPtr& GetBlock() const { return mBlock; }

private:
    struct ResolvedDevice {};
    CMemoryBufferFrame(ResolvedDevice, const CImageTraits& traits, const CMemoryBufferBlockPtr& block,
                       const CMemoryBufferDevicePtr& device, const CAbstractFrameMapMode& mode);
    CMemoryBufferFrame(ResolvedDevice, const CImageBufferSpec& buffer, const CMemoryBufferDevicePtr& device,
                       const CAbstractFrameMapMode& mode);
    CMemoryBufferFrame(ResolvedDevice, const CMappedFrameBlockPtr& mapped, const CMemoryBufferDevicePtr& device);

    // The device's CPU device, or 0x80004003.
    CMemoryBufferDevice& GetMemoryDevice() const;
    // A block from the device for the buffer's traits.
    void MakeBlock();
    // Lays the planes out in mBlock, checked against its size.
    void AttachBlock();

    CImageBufferSpec mBuffer;
    CMemoryBufferBlockPtr mBlock;
};

using CMemoryBufferFramePtr = CCountedPtr<CMemoryBufferFrame>;
