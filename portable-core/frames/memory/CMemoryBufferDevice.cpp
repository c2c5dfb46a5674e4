/*
 * Creates CPU frames and the memory blocks behind them. A frame made here, from a spec or for a
 * store, calls back into MakeMemoryBufferBlock while it is being constructed, and then lays its
 * planes out with this device's plane alignment. The two alignments do different work: the plane
 * bits decide how many bytes a block needs, the outer bits decide where the block starts. Neither
 * changes after construction, so sizing and layout agree.
 */
#include "portable-core/frames/memory/CMemoryBufferDevice.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/logging/SafeNewChecked.h"

namespace {

constexpr int64_t kRetireIntervalNs = 1000000;

// Runs in the constructor's initialiser list, so a device that finishes construction holds an
// adapter, and one that answered true to IsCPU.
CCountedPtr<CAbstractAdapterID> CheckedCPUAdapter(const CCountedPtr<CAbstractAdapterID>& adapter)
{
    if (!adapter)
        return GetCPUAdapterID();
    if (!adapter->IsCPU())
        NoxThrowIfFailed(kAFResultRequiresCPUAdapterID);
    return adapter;
}

}  // namespace

CMemoryBufferDevice::CMemoryBufferDevice(const CCountedPtr<CAbstractAdapterID>& adapter,
                                         const CRelayLoggerPtr& logger, int alignmentBitsForPlanes,
                                         int alignmentBitsForOuterBlock)
    : CAbstractFrameDevice(logger, kRetireIntervalNs), mAdapter(CheckedCPUAdapter(adapter)),
      mAlignmentBitsForPlanes(alignmentBitsForPlanes), mAlignmentBitsForOuterBlock(alignmentBitsForOuterBlock)
{
}

CMemoryBufferDevice::CMemoryBufferDevice(const CCountedPtr<CAbstractAdapterID>& adapter,
                                         const CRelayLoggerPtr& logger)
    : CMemoryBufferDevice(adapter, logger, kDefaultAlignmentBitsForPlanes, kDefaultAlignmentBitsForOuterBlock)
{
}

CMemoryBufferDevice::~CMemoryBufferDevice() = default;

CAbstractFrameType CMemoryBufferDevice::GetType()
{
    return kFrameTypeMemoryBuffer;
}

CCountedPtr<CAbstractAdapterID> CMemoryBufferDevice::GetAdapterID()
{
    return mAdapter;
}

CAbstractFramePtr CMemoryBufferDevice::MakeFrame(const CAbstractFrameSpec& spec)
{
    CCountedPtr<CMemoryBufferFrame> frame;
    // The frame receives a counted reference to this device, so the device itself must be owned
    // through counted pointers; one on the stack would be released by its frames.
    NoxCheckSafeNew(GetLogger(), SafeNew(frame, CMemoryBufferDevicePtr(this), spec), "SafeNew(this, spec)", 2388,
                    "virtual CAbstractFramePtr CMemoryBufferDevice::MakeFrame(const CAbstractFrameSpec &)");
    return frame;
}

void CMemoryBufferDevice::Print(CLogText& text)
{
    text.Append("[");
    PrintFields(text);
    text.AppendFormat(64, " PlaneAlignBits:%d BlockAlignBits:%d", mAlignmentBitsForPlanes,
                      mAlignmentBitsForOuterBlock);
    text.Append("]");
}

CAbstractFramePtr CMemoryBufferDevice::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    CCountedPtr<CMemoryBufferFrame> frame;
    // No device is passed, as the frame gets it through its base class from the store and checks
    // there that it is a CPU device.
    NoxCheckSafeNew(GetLogger(), SafeNew(frame, store), "SafeNew(store)", 2393,
                    "virtual CAbstractFramePtr CMemoryBufferDevice::MakeFrameForStore(const CAbstractFrameStorePtr &)");
    return frame;
}

CMemoryBufferBlockPtr CMemoryBufferDevice::MakeMemoryBufferBlock(const CImageTraits& traits,
                                                                 int alignmentBitsForPlanes,
                                                                 int alignmentBitsForOuterBlock)
{
    // Zero is a real request, and only negative bits fall back to the device. With the defaults,
    // (-1, -1) gives plane bits 4 and block bits 6, while (0, -1) gives 0 and 6. A frame lays out
    // with the device's plane bits, so a block sized here with smaller bits can turn out too small
    // for it.
    const int planeBits = alignmentBitsForPlanes >= 0 ? alignmentBitsForPlanes : mAlignmentBitsForPlanes;
    const int blockBits = alignmentBitsForOuterBlock >= 0 ? alignmentBitsForOuterBlock : mAlignmentBitsForOuterBlock;
    const uint32_t size = traits.GetAdjacentAllocationSize(planeBits);
    CMemoryBufferBlockPtr block;
    // Traits that cannot be laid out (a bad component order, a block beyond
    // 2 GiB) get no block.
    const int32_t code = size > 0x7FFFFFFFu ? kNoxResultGenericFailure
                                            : SafeNew(block, static_cast<int>(size), blockBits);
    NoxCheckSafeNew(GetLogger(), code,
                    "SafeNew(traits.GetAdjacentAllocationSize(alignmentBitsForPlanes >= 0 ? alignmentBitsForPlanes : "
                    "mAlignmentBitsForPlanes), alignmentBitsForOuterBlock >= 0 ? alignmentBitsForOuterBlock : "
                    "mAlignmentBitsForOuterBlock)",
                    2399,
                    "virtual CMemoryBufferBlockPtr CMemoryBufferDevice::MakeMemoryBufferBlock(const CImageTraits &, "
                    "int, int)");
    return code == 0 ? block : nullptr;
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CMemoryBufferDevice> sRegisteredDynCast;

}  // namespace
