/*
 * Holds a picture in CUDA device memory and releases it with the frame. Two constructors allocate
 * the planes and record in mSegmentsToFree what has to be freed, while the third copies a ready
 * description. The destructor works from that description alone, whichever constructor filled it.
 */
#include "portable-core/frames/cuda/CCudaFrame.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCudaFrame, const CCountedPtr<CCudaFrameDevice>&, const CAbstractFrameSpec&>
    sConstructor1;
const TRegisteredConstructor<CCudaFrame, CCudaFrameDevice*, const CAbstractFrameSpec&> sConstructor1b;
const TRegisteredConstructor<CCudaFrame, const CAbstractFrameStorePtr&> sConstructor2;
const TRegisteredDynCast<CCudaFrame> sDynCast;

// Gives null both for a missing device and for one that is not a CUDA device.
CCudaFrameDevicePtr CudaDeviceOf(const CAbstractFrameDevicePtr& device)
{
    if (!device)
        return nullptr;
    return CCudaFrameDevicePtr(CrossModuleDynCast<CCudaFrameDevice>::_GetExeDynCast()(device.get()));
}

// Called while the base class's arguments are built, so a null device throws before the base is
// constructed or memory is allocated.
const CCountedPtr<CCudaFrameDevice>& RequireCudaDevice(const CCountedPtr<CCudaFrameDevice>& device)
{
    if (!device)
        NoxThrowResult(kNoxResultInvalidPointer);
    return device;
}

}  // namespace

CCudaFrame::CCudaFrame(const CCountedPtr<CCudaFrameDevice>& device, const CAbstractFrameSpec& spec)
    : CAbstractFrame(spec, CAbstractFrameDevicePtr(RequireCudaDevice(device)), CAbstractFrameLockedPtr())
{
    mOnDeviceSpec.mBufferSpec = CCudaOnDeviceSpec::AllocateOnDevice(device, spec, &mOnDeviceSpec.mSegmentsToFree);
}

CCudaFrame::CCudaFrame(const CAbstractFrameStorePtr& store) : CAbstractFrame(store, CAbstractFrameLockedPtr())
{
    // The device comes from the store by way of the base class, so it can be checked only here,
    // once the base exists.
    const CCudaFrameDevicePtr device = CudaDeviceOf(GetDevice());
    if (!device)
        NoxThrowResult(kNoxResultInvalidPointer);
    mOnDeviceSpec.mBufferSpec = CCudaOnDeviceSpec::AllocateOnDevice(device, GetSpec(), &mOnDeviceSpec.mSegmentsToFree);
}

// Allocates nothing: the segments listed in the given description decide what the destructor
// frees.
CCudaFrame::CCudaFrame(const CCountedPtr<CCudaFrameDevice>& device, const CAbstractFrameSpec& spec,
                       const CCudaOnDeviceSpec& memory, const CAbstractFrameLockedPtr& aliasingParent)
    : CAbstractFrame(spec, CAbstractFrameDevicePtr(RequireCudaDevice(device)), aliasingParent), mOnDeviceSpec(memory)
{
}

CCudaFrame::~CCudaFrame()
{
    // Freeing needs the device, so it happens in the destructor body, while the base class part is
    // still intact.
    mOnDeviceSpec.FreeIfAllocated(GetCudaDevice());
}

CCudaFrameDevicePtr CCudaFrame::GetCudaDevice() const
{
    return CudaDeviceOf(GetDevice());
}

void CCudaFrame::Print(CLogText& text)
{
    text.AppendFormat(64, "[CudaFrame:%p ", static_cast<void*>(this));
    PrintFields(text);
    text.Append(" OnDeviceSpec:");
    mOnDeviceSpec.Print(text);
    text.Append("]");
}

// Leaves the buffer argument untouched.
AFResult CCudaFrame::DoMap(CImageBufferSpec&, const CAbstractFrameMapMode&)
{
    return kAFResultNotMappable;
}

AFResult CCudaFrame::DoUnmap()
{
    return kAFResultNotMappable;
}

const CCudaOnDeviceSpec& CCudaFrame::GetOnDeviceSpec()
{
    return mOnDeviceSpec;
}
