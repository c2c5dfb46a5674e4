#pragma once

#include "portable-core/sockets/core/CSocketRequest.h"

// A request whose frames are written from its buffer (also every peek).
class CSocketWriteRequest : public CSocketRequest {
public:
    CSocketWriteRequest(const Int64& position, const Int64& requested, const CFramePointer& buffer,
                        int32_t flags = 0, const LXTimeStamp& deadline = kLXTimeStampUnlimited,
                        CSidebandList* list = nullptr)
        : CSocketRequest(true, position, requested, buffer, flags, deadline, list)
    {
    }
    // Derived from outer; see CSocketRequest.
    CSocketWriteRequest(const CSocketRequest& outer, const Int64& position, CSidebandList* list,
                        const Int64& requested, const CFramePointer& buffer, AuxParType auxType = 0,
                        intptr_t auxPar = 0)
        : CSocketRequest(outer, true, position, list, requested, buffer, auxType, auxPar)
    {
    }
};
