/*
 * Implements frames whose pixels are already in CPU memory, so mapping only hands out the stored
 * plane description. The constructors differ in where the planes come from: a new block, a block
 * passed in, planes the creator owns, or another frame's mapping. The first two go through
 * AttachBlock, which checks the block and sets the plane pointers; the last two take the pointers
 * as they are. Public constructors that accept a null device settle on one first, then delegate to
 * a private constructor tagged ResolvedDevice.
 */
#include "portable-core/frames/memory/CMemoryBufferFrame.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr int64_t kResourceMemory = 1;
constexpr int64_t kFrameBookkeepingBytes = 160;

// The device given, or one of the frame's own on the shared CPU adapter.
CMemoryBufferDevicePtr DeviceOrOwn(const CMemoryBufferDevicePtr& device)
{
    if (device)
        return device;
    return CMemoryBufferDevicePtr(new CMemoryBufferDevice(GetCPUAdapterID(), GetGlobalRelayLogger()));
}

// The device, when there is one, supplies the adapter, so that the spec and the device name the
// same one.
CAbstractFrameSpec MakeCPUSpec(const CImageTraits& traits, bool slowMemory, const CMemoryBufferDevicePtr& device,
                               const CAbstractFrameMapMode& mode)
{
    const CCountedPtr<CAbstractAdapterID> adapter = device ? device->GetAdapterID() : GetCPUAdapterID();
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, adapter, traits, mode,
                              slowMemory ? kFrameSubtypeSlowMemory : kFrameSubtypeDefault);
}

bool TraitsAreSlow(const CImageTraits& traits)
{
    return (traits.mFlags & kImageFlagSlowMemory) != 0;
}

// Must run before delegation, because the private constructor dereferences the block in its first
// initialiser.
const CMappedFrameBlockPtr& CheckedMapped(const CMappedFrameBlockPtr& mapped)
{
    if (!mapped)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return mapped;
}

}  // namespace

CMemoryBufferFrame::CMemoryBufferFrame(const CMemoryBufferDevicePtr& device, const CAbstractFrameSpec& spec)
    : CAbstractFrame(spec, DeviceOrOwn(device), CAbstractFrameLockedPtr())
{
    // Only the traits part of mBuffer is set here; the plane pointers follow in AttachBlock.
    // MakeBlock needs the traits for the size and AttachBlock needs the block, so the order is
    // fixed.
    static_cast<CImageTraits&>(mBuffer) = spec.GetTraits();
    MakeBlock();
    AttachBlock();
}

CMemoryBufferFrame::CMemoryBufferFrame(const CAbstractFrameStorePtr& store)
    : CAbstractFrame(store, CAbstractFrameLockedPtr())
{
    static_cast<CImageTraits&>(mBuffer) = store->GetSpec().GetTraits();
    MakeBlock();
    AttachBlock();
}

// The device is resolved once and passed on because the base class needs it twice, for the spec
// and for itself. Resolving it in both places would create two separate devices for a null
// argument.
CMemoryBufferFrame::CMemoryBufferFrame(const CImageTraits& traits, const CMemoryBufferBlockPtr& block,
                                       const CMemoryBufferDevicePtr& device, const CAbstractFrameMapMode& mode)
    : CMemoryBufferFrame(ResolvedDevice(), traits, block, DeviceOrOwn(device), mode)
{
}

// A block that is passed in decides the memory kind, whatever the traits' slow-memory flag says;
// the flag counts only when there is no block.
CMemoryBufferFrame::CMemoryBufferFrame(ResolvedDevice, const CImageTraits& traits, const CMemoryBufferBlockPtr& block,
                                       const CMemoryBufferDevicePtr& device, const CAbstractFrameMapMode& mode)
    : CAbstractFrame(MakeCPUSpec(traits, block ? block->IsSlowMemory() : TraitsAreSlow(traits), device, mode), device,
                     CAbstractFrameLockedPtr()),
      mBlock(block)
{
    static_cast<CImageTraits&>(mBuffer) = traits;
    if (!mBlock)
        MakeBlock();
    AttachBlock();
}

CMemoryBufferFrame::CMemoryBufferFrame(const CImageBufferSpec& buffer, const CMemoryBufferDevicePtr& device,
                                       const CAbstractFrameMapMode& mode)
    : CMemoryBufferFrame(ResolvedDevice(), buffer, DeviceOrOwn(device), mode)
{
}

// mBlock stays null and nothing is measured, so the plane pointers and their sizes rest wholly on
// the caller.
CMemoryBufferFrame::CMemoryBufferFrame(ResolvedDevice, const CImageBufferSpec& buffer,
                                       const CMemoryBufferDevicePtr& device, const CAbstractFrameMapMode& mode)
    : CAbstractFrame(MakeCPUSpec(buffer, TraitsAreSlow(buffer), device, mode), device, CAbstractFrameLockedPtr()),
      mBuffer(buffer)
{
}

CMemoryBufferFrame::CMemoryBufferFrame(const CMappedFrameBlockPtr& mapped, const CMemoryBufferDevicePtr& device)
    : CMemoryBufferFrame(ResolvedDevice(), CheckedMapped(mapped), DeviceOrOwn(device))
{
}

// Holding the mapped block in mBlock keeps the mapping open, and the locked frame goes to the base
// class as the aliasing parent. AttachBlock is not called, since the mapping has already placed
// the planes and laying them out again would overwrite its pointers.
CMemoryBufferFrame::CMemoryBufferFrame(ResolvedDevice, const CMappedFrameBlockPtr& mapped,
                                       const CMemoryBufferDevicePtr& device)
    : CAbstractFrame(MakeCPUSpec(mapped->GetBufferSpec(), mapped->IsSlowMemory(), device, mapped->GetMapMode()), device,
                     mapped->GetLockedFrame()),
      mBuffer(mapped->GetBufferSpec()), mBlock(mapped)
{
}

// The pixels are shared, not duplicated: a write through one frame shows in the other. The counted
// base starts afresh, so the copy has its own reference count.
CMemoryBufferFrame::CMemoryBufferFrame(const CMemoryBufferFrame& other)
    : CCountedObject(), CAbstractFrame(other.GetSpec(), other.GetDevice(), CAbstractFrameLockedPtr()),
      mBuffer(other.mBuffer), mBlock(other.mBlock)
{
}

CMemoryBufferFrame& CMemoryBufferFrame::operator=(const CMemoryBufferFrame& other)
{
    if (&other == this)
        return *this;
    // Tested before anything is changed, so a refused assignment leaves both frames as they were.
    if (GetStore() || other.GetStore())
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    ReplaceSpec(other.GetSpec());
    mBuffer = other.mBuffer;
    mBlock = other.mBlock;
    return *this;
}

CMemoryBufferFrame::~CMemoryBufferFrame()
{
    mBlock.reset();
}

int64_t CMemoryBufferFrame::GetResourceUsage(int kind)
{
    int64_t usage = CAbstractFrame::GetResourceUsage(kind);
    if (kind == kResourceMemory) {
        const uint32_t size = mBuffer.GetAdjacentAllocationSize(0);
        // 0xFFFFFFFF marks traits without a layout and must not be counted as bytes. A 1000-byte
        // layout adds 1160 in all, one without a size adds just 160.
        if (size != 0xFFFFFFFFu)
            usage += size;
        usage += kFrameBookkeepingBytes;
    }
    return usage;
}

AFResult CMemoryBufferFrame::DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode&)
{
    buffer = mBuffer;
    return 0;
}

AFResult CMemoryBufferFrame::DoUnmap()
{
    return 0;
}

CMemoryBufferDevice& CMemoryBufferFrame::GetMemoryDevice() const
{
    // A null device and one of another class both end as a null cast, and so in the same
    // exception.
    auto* device = dynamic_cast<CMemoryBufferDevice*>(GetDevice().get());
    if (!device)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return *device;
}

void CMemoryBufferFrame::MakeBlock()
{
    CMemoryBufferDevice& device = GetMemoryDevice();
    // Checked ahead of the allocation so that an impossible layout is told apart from a missing
    // block. A layout of 3 GiB passes this test, but the device returns no block for it, so it is
    // reported as out of memory.
    if (mBuffer.GetAdjacentAllocationSize(device.GetAlignmentBitsForPlanes()) == 0xFFFFFFFFu)
        NoxThrowIfFailed(kNoxResultGenericFailure);
    mBlock = device.MakeMemoryBufferBlock(mBuffer, -1, -1);
    if (!mBlock)
        NoxThrowIfFailed(kNoxResultOutOfMemory);
}

void CMemoryBufferFrame::AttachBlock()
{
    if (!mBlock)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    // A plain CMemoryBufferBlock reports false unless a derived class calls SetSlowMemory, so it
    // fits only a frame whose subtype is not slow memory.
    if (mBlock->IsSlowMemory() != (GetSpec().GetSubtype() == kFrameSubtypeSlowMemory))
        NoxThrowIfFailed(kNoxResultUnexpected);
    // Sized and laid out with one alignment, the plane bits, so that every
    // plane ends inside the block.
    const int planeBits = GetMemoryDevice().GetAlignmentBitsForPlanes();
    const uint32_t needed = mBuffer.GetAdjacentAllocationSize(planeBits);
    const int32_t size = mBlock->GetSize();
    // The negative test comes before the cast, which would otherwise turn -1 into a huge size that
    // passes. A 4096-byte block for planes needing 6000 bytes is refused here, before any pointer
    // is set.
    if (needed == 0xFFFFFFFFu || size < 0 || static_cast<uint32_t>(size) < needed || !mBlock->GetAddress())
        NoxThrowIfFailed(kNoxResultGenericFailure);
    if (!CImageBufferSpec::AssignAdjacentPlanes(mBuffer, mBlock->GetAddress(), planeBits))
        NoxThrowIfFailed(kNoxResultGenericFailure);
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CMemoryBufferFrame> sRegisteredDynCast;

}  // namespace
