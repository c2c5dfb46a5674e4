#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/buffers/CSoundBuffer.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// Reads its inner socket's frames and delivers each as one sample, the mean
// of its channels. The inner socket already delivers this socket's format
// (16-bit or float); CreateAdapter builds the chain in front of it.
class CSoundMixdownSocket : public CSoundPullSocket {
public:
    // Mono in the inner socket's format and rate, mixing through a scratch of
    // scratchFrames frames. Throws kSocketParameterError for a null inner
    // socket, a format other than 2 or 6, or a scratch below 1 frame.
    CSoundMixdownSocket(const CCountedPtr<CSoundPullSocket>& inner, const Int64& scratchFrames);
    ~CSoundMixdownSocket() override;

    const CCountedPtr<CSoundPullSocket>& GetInner() const { return mInner; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CSoundPullSocket> mInner;
    CSoundBuffer mScratch;
};
