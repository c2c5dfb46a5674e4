#include "engine/frames/CKTAVFrameDevice.h"

#include "engine/frames/CKTAVFrame.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredDynCast<CKTAVFrameDevice> sRegisteredDynCast;

}  // namespace

CKTAVFrameDevice::CKTAVFrameDevice(const CKTAVFrameLibraryPtr& library)
    : CAbstractFrameDevice(library ? library->GetLogger() : nullptr, 1000000), mLibrary(library)
{
}

CKTAVFrameDevice::~CKTAVFrameDevice() = default;

CAbstractFrameType CKTAVFrameDevice::GetType()
{
    return kFrameTypeKTAV;
}

CAbstractFramePtr CKTAVFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    CCountedPtr<CKTAVFrame> frame;
    SafeNewLocal(frame, CKTAVFrameDevicePtr(this), store);
    return frame;
}
