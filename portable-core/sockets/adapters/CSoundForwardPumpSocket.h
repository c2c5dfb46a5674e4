#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CSoundPumpSocket.h"

// Passes every pump on to its inner sound pump with itself as the hooks, so
// its hooks see every block the inner pump moves.
class CSoundForwardPumpSocket : public CSoundPumpSocket {
public:
    // Throws kNoxResultInvalidPointer for a null inner pump.
    explicit CSoundForwardPumpSocket(const CCountedPtr<CSoundPumpSocket>& inner);
    ~CSoundForwardPumpSocket() override;

    Int64 Pump(const CSocketRequest& request, const Int64& sinkPosition) override;
    virtual CCountedPtr<CSoundPumpSocket>& GetInner();

protected:
    CCountedPtr<CSoundPumpSocket> mInner;
};
