#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CDataReRandomizerPullSocket.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// The sound form of the pull re-randomizer, with its inner socket's format.
class CSoundReRandomizerPullSocket : public CSoundPullSocket, public CDataReRandomizerPullSocket {
public:
    // Throws kNoxResultInvalidPointer for a null inner socket.
    explicit CSoundReRandomizerPullSocket(const CCountedPtr<CSoundPullSocket>& inner);
    ~CSoundReRandomizerPullSocket() override;

    Int64 Read(const CSocketReadRequest& request) override;
    Int64 GetFrameCount() const override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
};
