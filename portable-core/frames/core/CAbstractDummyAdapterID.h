#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractAdapterID.h"

// An adapter ID told apart by a sequence code: two dummies with the same code
// are the same adapter.
class CAbstractDummyAdapterID : public CAbstractAdapterID {
public:
    // A null name becomes "<DummyAdapterID>"; a code of 0 or below is replaced
    // by the next value of a process-wide counter (first value 1).
    CAbstractDummyAdapterID(const CRelayLoggerPtr& logger, const CAbstractGPUManufacturer& manufacturer,
                            const char* name, int sequenceCode);

    bool IsSameAdapter(const CAbstractAdapterID* other) const override;
    // "[DummyAdapter " PrintFields " SeqCode:<code>]".
    void Print(CLogText& text) const override;

    int GetSequenceCode() const { return mSequenceCode; }

private:
    int32_t mSequenceCode;
};
