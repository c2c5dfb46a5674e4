#pragma once

#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

class CAbstractFrameDevice;

// An auxiliary object a device builds once and reuses (a command queue, a
// pipeline, a kernel module), found by its parameters. The device owns its
// modules; a module only points back at its device.
class CAbstractFrameDeviceModule : public virtual CCountedObject {
public:
    CAbstractFrameDeviceModule(CAbstractFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars);
    ~CAbstractFrameDeviceModule() override;

    // The device with a reference; null when none.
    CCountedPtr<CAbstractFrameDevice> GetDevice() const;
    const CRelayLoggerPtr& GetLogger() const;

    const CAbstractFrameDeviceModuleParsPtr& GetPars() const { return mPars; }

private:
    friend class CAbstractFrameDevice;

    CAbstractFrameDeviceModuleParsPtr mPars;
    CCountedPtr<CAbstractFrameDeviceModule> mNext;
    CAbstractFrameDevice* mDevice;
};

using CAbstractFrameDeviceModulePtr = CCountedPtr<CAbstractFrameDeviceModule>;
