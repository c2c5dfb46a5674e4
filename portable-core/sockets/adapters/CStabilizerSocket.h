#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Sits in front of an upstream whose output depends on what it processed
// before (an effect with state or latency): after a jump of the read
// position it first reads and drops the pre-roll frames just before the
// target, so that the upstream has settled. Sequential reads pass straight
// through; no sample is changed.
class CStabilizerSocket : public CSoundPullSocket {
public:
    CStabilizerSocket(const CCountedPtr<CSoundPullSocket>& upstream, const Int64& preRoll);
    ~CStabilizerSocket() override;

    const Int64& GetPreRoll() const { return mPreRoll; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CSoundPullSocket> mUpstream;
    CFrameBlock mDiscardBlock;
    Int64 mPreRoll;
    Int64 mPosition = 0;
};
