#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPumpSocket.h"

// Passes every pump on to its inner pump with itself as the hooks, so its
// hooks see every block the inner pump moves. Its own pump part (a copy of
// the inner pump's configuration) runs only when an outer forward pump holds
// this one as its inner pump.
class CDataForwardPumpSocket : public CDataPumpSocket {
public:
    // Throws kNoxResultInvalidPointer for a null inner pump.
    explicit CDataForwardPumpSocket(const CCountedPtr<CDataPumpSocket>& inner);
    ~CDataForwardPumpSocket() override;

    Int64 Pump(const CSocketRequest& request, const Int64& sinkPosition) override;
    virtual CCountedPtr<CDataPumpSocket>& GetInner();

protected:
    CCountedPtr<CDataPumpSocket> mInner;
};
