#pragma once

#include "portable-core/sockets/core/CSoundPullSocket.h"

// Answers every read in full with zeroed frames and reports a fixed length
// (kSequential for an open-ended stream); reads past the length succeed too.
class CSilencePullSocket : public CSoundPullSocket {
public:
    CSilencePullSocket(const CSoundTraits& traits, const Int64& length);
    ~CSilencePullSocket() override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    Int64 mLength;
};
