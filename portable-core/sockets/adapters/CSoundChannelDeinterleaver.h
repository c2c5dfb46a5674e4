#pragma once

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"

class CSocketRequest;

// Reads an upstream in steps and splits each step into one plane per
// channel; channels whose plane is null are skipped.
class CSoundChannelDeinterleaver : public virtual CCountedObject, public CDataTraits {
public:
    // Throws kSocketParameterError for a null upstream or a step below 1.
    CSoundChannelDeinterleaver(const CCountedPtr<CSoundPullSocket>& upstream, const Int64& step);
    ~CSoundChannelDeinterleaver() override;

    // Reads the request's frames at its position; planes holds one pointer
    // per upstream channel. Returns the frames read.
    virtual Int64 Read(const CSocketRequest& request, void* const* planes);
    virtual CCountedPtr<CSoundPullSocket> GetSource() const;

private:
    CCountedPtr<CSoundPullSocket> mUpstream;
    CFrameBlock mStagingBlock;
};
