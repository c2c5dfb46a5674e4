#pragma once

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/objects/CCountedPtr.h"

// The CPU as an adapter: manufacturer CPU, name "CPU". Every CPU adapter ID
// is the same adapter and hashes alike.
class CMemoryBufferAdapterID : public CAbstractAdapterID {
public:
    explicit CMemoryBufferAdapterID(const CRelayLoggerPtr& logger);

    bool IsSameAdapter(const CAbstractAdapterID* other) const override;
    bool IsCPU() const override;
    // "[MemoryBufferAdapter " PrintFields "]".
    void Print(CLogText& text) const override;
    NoxHash128State GetHash() const override;
};

// The process-wide CPU adapter ID, made once by whichever thread asks first
// and kept until the process ends.
const CCountedPtr<CAbstractAdapterID>& GetCPUAdapterID();
