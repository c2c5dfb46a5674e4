#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// Reads a mono upstream and delivers every sample in each of its channels,
// replicating in place in the reader's buffer.
class CSoundReplicatorSocket : public CSoundPullSocket {
public:
    // Throws kSocketParameterError for a null or non-mono upstream or a
    // channel count below 1.
    CSoundReplicatorSocket(const CCountedPtr<CSoundPullSocket>& upstream, int channels);
    ~CSoundReplicatorSocket() override;

    const CCountedPtr<CSoundPullSocket>& GetUpstream() const { return mUpstream; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CSoundPullSocket> mUpstream;
};
