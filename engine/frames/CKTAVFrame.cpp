#include "engine/frames/CKTAVFrame.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/frames/KTAVFrameBridge.h"
#include "engine/frames/KTAVFrameResults.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredDynCast<CKTAVFrame> sRegisteredDynCast;
// Default engine frames map for reading and writing, so the CPU nodes can
// alias them as CPU memory.
const CMappableFrameTypeRegistration sMappable(kFrameTypeKTAV, kFrameSubtypeDefault, kFrameMapModeReadWrite);

constexpr AFResult kGenericFailure = static_cast<AFResult>(0x80004005u);
constexpr AFResult kNotImplemented = static_cast<AFResult>(0x80004001u);

CAbstractFrameSpec SpecForBuffer(const CKTAVFrameDevicePtr& device, const KTAVVideoBufferPtr& buffer)
{
    if (!device || !device->GetLibrary() || !buffer)
        NoxThrowResult(static_cast<int32_t>(0x80004003u));
    return MakeFrameSpecForBuffer(*device->GetLibrary(), GetBufferGPUID(buffer), buffer->GetVideoFormat());
}

KTAVVideoBufferPtr NewBufferOrThrow(const CKTAVFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                                    const CImageTraits* formatTraits, double frameRate)
{
    KTAVVideoBufferPtr buffer = device ? MakeVideoBufferForSpec(*device, spec, formatTraits, frameRate) : nullptr;
    if (!buffer)
        NoxThrowResult(static_cast<int32_t>(kGenericFailure));
    return buffer;
}

}  // namespace

CKTAVFrame::CKTAVFrame(const CKTAVFrameDevicePtr& device, const KTAVVideoBufferPtr& buffer)
    : CAbstractFrame(SpecForBuffer(device, buffer), device, CAbstractFrameLockedPtr())
    , mVideoBuffer(buffer)
    , mEngineDevice(device)
{
}

CKTAVFrame::CKTAVFrame(const CKTAVFrameDevicePtr& device, const CAbstractFrameStorePtr& store)
    : CAbstractFrame(store, CAbstractFrameLockedPtr())
    , mVideoBuffer(NewBufferOrThrow(device, store->GetSpec(), nullptr, 30.0))
    , mEngineDevice(device)
{
}

CKTAVFrame::CKTAVFrame(const CKTAVFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                       const CImageTraits* formatTraits, double frameRate)
    : CAbstractFrame(spec, device, CAbstractFrameLockedPtr())
    , mVideoBuffer(NewBufferOrThrow(device, spec, formatTraits, frameRate))
    , mEngineDevice(device)
{
}

CKTAVFrame::~CKTAVFrame() = default;

bool CKTAVFrame::PrepareForRecycling()
{
    mVideoBuffer.reset();
    return CAbstractFrame::PrepareForRecycling();
}

bool CKTAVFrame::PrepareForReuse()
{
    if (!CAbstractFrame::PrepareForReuse())
        return false;
    mVideoBuffer = mEngineDevice ? MakeVideoBufferForSpec(*mEngineDevice, GetSpec(), nullptr, 30.0) : nullptr;
    if (!mVideoBuffer) {
        CAbstractFrame::PrepareForRecycling();
        return false;
    }
    return true;
}

void CKTAVFrame::Print(CLogText& text)
{
    text.AppendFormat(64, "[KTAVFrame:%p VideoBuffer:%p Spec:", static_cast<void*>(this),
                      static_cast<void*>(mVideoBuffer.get()));
    GetSpec().Print(text);
    text.Append("]");
}

AFResult CKTAVFrame::DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode)
{
    if (!mVideoBuffer)
        return kGenericFailure;
    if (GetSpec().GetSubtype() != kFrameSubtypeDefault)
        return kNotImplemented;
    const bool write = (mode & (kFrameMapModeWrite | kFrameMapModeDiscard)) != 0;
    std::shared_ptr<KTAVBufferRAM> ram;
    const bool wait = (mode & kFrameMapModeNoWait) == 0;
    const KTAVResult locked = write ? (wait ? mVideoBuffer->LockWrite<KTAVBufferRAM>(&ram)
                                            : mVideoBuffer->TryLockWrite<KTAVBufferRAM>(&ram))
                                    : (wait ? mVideoBuffer->LockRead<KTAVBufferRAM>(&ram)
                                            : mVideoBuffer->TryLockRead<KTAVBufferRAM>(&ram));
    const AFResult lockResult = static_cast<AFResult>(AFResultFromKTAVResult(locked));
    if (!locked.Succeeded()) {
        // A failed lock holds nothing; a code that carries no failure still
        // must not let the planes be used.
        return lockResult != 0 ? lockResult : kGenericFailure;
    }
    const CImageTraits& traits = GetSpec().GetTraits();
    // The planes are laid over the storage only when it holds them all and
    // its rows are as long as the traits' rows.
    const uint32_t needed = traits.GetAdjacentAllocationSize(0);
    const KTAVVideoFormatPtr format = mVideoBuffer->GetVideoFormat();
    const bool fits = ram && needed != 0xFFFFFFFFu && static_cast<int64_t>(needed) <= ram->GetCapacity() &&
                      (needed == 0 || ram->GetData()) && format &&
                      static_cast<int64_t>(format->mStride) == traits.GetPlaneRowBytes(0);
    if (!fits) {
        if (write)
            mVideoBuffer->UnlockWrite();
        else
            mVideoBuffer->UnlockRead();
        return kGenericFailure;
    }
    mWriteLocked = write;
    static_cast<CImageTraits&>(buffer) = traits;
    for (uint8_t*& plane : buffer.mPlanes)
        plane = nullptr;
    if (ram->GetData())
        CImageBufferSpec::AssignAdjacentPlanes(buffer, ram->GetData(), 0, 0, 0);
    return 0;
}

AFResult CKTAVFrame::DoUnmap()
{
    // A frame without a buffer holds no lock to release (its map failed).
    if (!mVideoBuffer)
        return 0;
    if (mWriteLocked) {
        mWriteLocked = false;
        mVideoBuffer->UnlockWrite();
    } else {
        mVideoBuffer->UnlockRead();
    }
    return 0;
}

bool CKTAVFrame::CanMapWithoutWaiting() const
{
    return true;
}
