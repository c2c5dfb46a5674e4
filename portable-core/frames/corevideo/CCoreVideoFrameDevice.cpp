#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/logging/SafeNewChecked.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCoreVideoFrameDevice, const CCountedPtr<CCoreVideoAdapterID>&> sConstructor1;
const TRegisteredConstructor<CCoreVideoFrameDevice, CCountedPtr<CCoreVideoAdapterID>&> sConstructor2;
const TRegisteredDynCast<CCoreVideoFrameDevice> sDynCast;

constexpr int64_t kRetireIntervalNs = 1000000;

const CRelayLoggerPtr& LoggerOf(const CCountedPtr<CCoreVideoAdapterID>& adapter)
{
    if (!adapter)
        NoxThrowResult(kNoxResultInvalidPointer);
    return adapter->GetLogger();
}

}  // namespace

CCoreVideoFrameDevice::CCoreVideoFrameDevice(const CCountedPtr<CCoreVideoAdapterID>& adapter)
    : CAbstractFrameDevice(LoggerOf(adapter), kRetireIntervalNs), mAdapter(adapter), mLibrary(adapter->GetLibrary())
{
}

CCoreVideoFrameDevice::~CCoreVideoFrameDevice()
{
    mLibrary.reset();
    mAdapter.reset();
}

CAbstractFrameType CCoreVideoFrameDevice::GetType()
{
    return kFrameTypeCoreVideo;
}

CCountedPtr<CAbstractAdapterID> CCoreVideoFrameDevice::GetAdapterID()
{
    return CCountedPtr<CAbstractAdapterID>(mAdapter);
}

CRelayLoggerPtr CCoreVideoFrameDevice::GetLibraryLogger()
{
    return mLibrary ? mLibrary->GetLogger() : CRelayLoggerPtr();
}

CAbstractFramePtr CCoreVideoFrameDevice::MakeFrame(const CAbstractFrameSpec& spec)
{
    CCountedPtr<CCoreVideoPixelBufferFrame> frame;
    const int32_t code = NoxCheckSafeNew(GetLibraryLogger(), SafeNew(frame, this, spec), "SafeNew(this, spec)", 218,
                                         "virtual CAbstractFramePtr CCoreVideoFrameDevice::MakeFrame(const "
                                         "CAbstractFrameSpec &)");
    return code == 0 ? CAbstractFramePtr(frame) : nullptr;
}

bool CCoreVideoFrameDevice::IsSpecCompatible(const CAbstractFrameSpec& spec)
{
    const CAbstractFrameType type = spec.GetType();
    const CAbstractFrameSubtype subtype = spec.GetSubtype();
    if (type != kFrameTypeAny && type != kFrameTypeCoreVideo)
        return false;
    if (subtype != kFrameSubtypeAny && subtype != kFrameSubtypeDefault && subtype != kFrameSubtypeCVOpenGLBuffer &&
        subtype != kFrameSubtypeCVOpenGLTexture && subtype != kFrameSubtypeCVIOSurface)
        return false;
    const CCountedPtr<CAbstractAdapterID>& adapter = spec.GetAdapterID();
    return !adapter || adapter->IsSameAdapter(mAdapter.get());
}

CAbstractFramePtr CCoreVideoFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    CCountedPtr<CCoreVideoPixelBufferFrame> frame;
    const int32_t code = NoxCheckSafeNew(GetLibraryLogger(), SafeNew(frame, store), "SafeNew(store)", 223,
                                         "virtual CAbstractFramePtr CCoreVideoFrameDevice::MakeFrameForStore(const "
                                         "CAbstractFrameStorePtr &)");
    return code == 0 ? CAbstractFramePtr(frame) : nullptr;
}
