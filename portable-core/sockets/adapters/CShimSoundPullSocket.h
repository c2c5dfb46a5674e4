#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// Presents a data pull socket whose frames are sound frames as a sound pull
// socket of given traits, optionally with a fixed frame count. Converts
// nothing: reads pass straight through.
class CShimSoundPullSocket : public CSoundPullSocket {
public:
    // Traits all 0: the source's, which must then be a sound socket. Throws
    // kSocketParameterError when the frames do not match the source's.
    CShimSoundPullSocket(const CCountedPtr<CDataPullSocket>& source, const Int64& frameCount,
                         const CSoundTraits& traits);
    CShimSoundPullSocket(const CSoundTraits& traits, const CCountedPtr<CDataPullSocket>& source,
                         const Int64& frameCount);
    ~CShimSoundPullSocket() override;

    // Takes any data socket, untested; null leaves the shim without source,
    // whose reads then fail with kSocketStateError.
    bool SetUpstream(const CCountedPtr<CDataPullSocket>& source);
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& source) override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    // The fixed count, or the source's for -1 (kSequential without source).
    Int64 DoGetFrameCount() const override;

private:
    void TakeSource(const CCountedPtr<CDataPullSocket>& source);

    CCountedPtr<CDataPullSocket> mSource;
    Int64 mFrameCount;
};
