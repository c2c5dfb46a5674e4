/*
 * Presents a mapped frame as a block of memory. The constructor maps the frame and copies the
 * buffer layout out of the lock, the accessors answer from that copy, and the destructor gives up
 * the holds. The lock is kept for the whole life of the block, so an address taken from it must
 * not be used after the block is gone.
 */
#include "portable-core/frames/memory/CMappedFrameBlock.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

const CAbstractFramePtr& CheckedFrame(const CAbstractFramePtr& frame)
{
    if (!frame)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return frame;
}

}  // namespace

CMappedFrameBlock::CMappedFrameBlock(const CAbstractFramePtr& frame, const CAbstractFrameMapMode& mode,
                                     const NoxRelativeTimeout& timeout)
    : mMapMode(mode)
{
    // Must precede the call to Map, which goes through the pointer.
    CheckedFrame(frame);
    mLock = frame->Map(mode, timeout, &mResult);
    // A mapping that reports success without a lock is turned into a failure, so the code below
    // can rely on mLock.
    if (mResult >= 0 && !mLock)
        mResult = kNoxResultGenericFailure;
    if (mResult < 0) {
        RelayLoggerPrintf(frame->GetDevice()->GetLogger(),
                          "CMappedFrameBlock::CMappedFrameBlock(const CAbstractFramePtr &, const "
                          "CAbstractFrameMapMode &, const NoxRelativeTimeout &)",
                          5, "Error %08X mapping masqueraded frame.", static_cast<uint32_t>(mResult));
        // Leaving by exception means the destructor does not run, so ReleaseMappedFrameHolds is
        // reached only for blocks that were fully built.
        NoxThrowIfFailed(mResult);
    }
    mBufferSpec = mLock.mBuffer;
    const auto* cpuFrame = dynamic_cast<const CMemoryBufferFrame*>(frame.get());
    // Memory counts as fast only for a CMemoryBufferFrame whose subtype is not SlowMemory; a frame
    // of another class is marked slow.
    SetSlowMemory(!cpuFrame || cpuFrame->GetSpec().GetSubtype() == kFrameSubtypeSlowMemory);
}

CMappedFrameBlock::~CMappedFrameBlock()
{
    ReleaseMappedFrameHolds(mLock);
}

uint8_t* CMappedFrameBlock::GetAddress()
{
    return mBufferSpec.mPlanes[0];
}

int32_t CMappedFrameBlock::GetSize()
{
    const uint32_t size = mBufferSpec.GetAdjacentAllocationSize(0);
    // Sizes above the int32_t range give -1: 0x7FFFFFFF is returned as it is, 0x80000000 becomes
    // -1.
    return size > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(size);
}

void CMappedFrameBlock::Print(CLogText& text)
{
    text.AppendFormat(96, "[CMappedFrameBlock:%p Address:%p Size:%d Frame:", static_cast<void*>(this),
                      static_cast<void*>(GetAddress()), GetSize());
    if (const CAbstractFramePtr& frame = mLock.GetFrame())
        frame->Print(text);
    else
        text.Append("<null>");
    text.Append("]");
}

const CImageBufferSpec& CMappedFrameBlock::GetBufferSpec()
{
    return mBufferSpec;
}

const CAbstractFrameLockedPtr& CMappedFrameBlock::GetLockedFrame()
{
    return mLock.mLocked;
}

CAbstractFrameMapMode CMappedFrameBlock::GetMapMode()
{
    return mMapMode;
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CMappedFrameBlock> sRegisteredDynCast;

}  // namespace
