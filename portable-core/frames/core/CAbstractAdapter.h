#pragma once

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

// The adapter interface: what an adapter answers through its adapter ID. The
// base has none.
class CAbstractAdapter : public virtual CCountedObject {
public:
    ~CAbstractAdapter() override;

    // The adapter ID's manufacturer; Unknown without one.
    virtual CAbstractGPUManufacturer GetManufacturer();
    // The adapter ID's name; "Unknown GPU" (and false) without one.
    virtual bool AppendName(CLogText& text);
    // The base answers null.
    virtual CCountedPtr<CAbstractAdapterID> GetAdapterID();
    // "[Name:<name> Manuf:<name> AdapterID:" then the ID's Print and "]", or
    // "<missing>]".
    virtual void Print(CLogText& text);
};
