#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"

// The key of a device module: a name and a value chosen by the backend.
class CAbstractFrameDeviceModulePars : public virtual CCountedObject {
public:
    CAbstractFrameDeviceModulePars(const char* name, uint64_t key);

    // Other is present, with an equal key and an equal name.
    virtual bool IsEqual(const CCountedPtr<CAbstractFrameDeviceModulePars>& other) const;

    const CLogText& GetName() const { return mName; }
    uint64_t GetKey() const { return mKey; }

private:
    CLogText mName;
    uint64_t mKey;
};

using CAbstractFrameDeviceModuleParsPtr = CCountedPtr<CAbstractFrameDeviceModulePars>;
