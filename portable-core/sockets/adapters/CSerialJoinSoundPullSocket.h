#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CSerialJoinDataPullSocket.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// The sound form of the serial join: every input is first adapted to the
// join's sample format, channel count and rate.
class CSerialJoinSoundPullSocket : public CSoundPullSocket, public CSerialJoinDataPullSocket {
public:
    explicit CSerialJoinSoundPullSocket(const CSoundTraits& traits);
    ~CSerialJoinSoundPullSocket() override;

    // Inserts the input's adapter to the join's traits; an input that cannot
    // be adapted throws kSocketParameterError.
    virtual void AddInput(const CCountedPtr<CSoundPullSocket>& input, int index);

    // Reads, counts and pumps are those of the join.
    Int64 Read(const CSocketReadRequest& request) override;
    Int64 GetFrameCount() const override;
    Int64 PumpTo(const CCountedPtr<CDataPushSocket>& sink, const CSocketRequest& request, const Int64& sinkPosition,
                 const Int64& blockSize, CDataSocket::Progress* progress, bool zeroAfterWrite,
                 const char* name) override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
};
