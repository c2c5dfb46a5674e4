#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"

CAbstractFrameDeviceModulePars::CAbstractFrameDeviceModulePars(const char* name, uint64_t key)
    : mName(name ? name : ""), mKey(key)
{
}

bool CAbstractFrameDeviceModulePars::IsEqual(const CCountedPtr<CAbstractFrameDeviceModulePars>& other) const
{
    return other && other->mKey == mKey && other->mName == mName;
}
