#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractAdapterID.h"

// An adapter of an Intel media implementation, identified by its code.
class CIntelAdapterID : public CAbstractAdapterID {
public:
    CIntelAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name, int code,
                    const CCountedPtr<CRelayLogger>& logger);
    ~CIntelAdapterID() override;

    // Another Intel adapter is the same when the codes are equal.
    bool IsSameAdapter(const CAbstractAdapterID* other) const override;
    // "[IntelAdapter " PrintFields " IMPL:<name> Code:<code>]".
    void Print(CLogText& text) const override;
    NoxHash128State GetHash() const override;
    // "IMPL:%s Code:%08X"; the low byte of the code names the implementation.
    virtual void AppendImplementation(CLogText& text) const;

    int GetCode() const { return mCode; }

private:
    int32_t mCode = 0;
};
