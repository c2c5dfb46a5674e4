#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"

#include "portable-core/frames/core/CAbstractFrameDevice.h"

CAbstractFrameDeviceModule::CAbstractFrameDeviceModule(CAbstractFrameDevice* device,
                                                       const CAbstractFrameDeviceModuleParsPtr& pars)
    : mPars(pars), mDevice(device)
{
}

CAbstractFrameDeviceModule::~CAbstractFrameDeviceModule()
{
    // A long list unwinds here one module at a time, not by recursion.
    CCountedPtr<CAbstractFrameDeviceModule> next = std::move(mNext);
    while (next && next->GetRefCount() == 1) {
        CCountedPtr<CAbstractFrameDeviceModule> after = std::move(next->mNext);
        next = std::move(after);
    }
}

CCountedPtr<CAbstractFrameDevice> CAbstractFrameDeviceModule::GetDevice() const
{
    return CCountedPtr<CAbstractFrameDevice>(mDevice);
}

const CRelayLoggerPtr& CAbstractFrameDeviceModule::GetLogger() const
{
    static const CRelayLoggerPtr kNone;
    return mDevice ? mDevice->GetLogger() : kNone;
}
