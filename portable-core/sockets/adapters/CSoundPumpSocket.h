#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPumpSocket.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sound/CResamplingQuality.h"
#include "portable-core/sound/CSoundTraits.h"

// A pump from a sound source into a sound sink that adapts the source to the
// sink's format on the way, and never rewrites the caller's sink position.
class CSoundPumpSocket : public CDataPumpSocket, public CSoundTraits {
public:
    // Throws kNoxResultInvalidPointer for a null source and
    // kSocketParameterError when the source cannot be adapted to the sink
    // (or the data pump part refuses them).
    CSoundPumpSocket(const CCountedPtr<CSoundPullSocket>& source, const CCountedPtr<CSoundPushSocket>& sink,
                     const CResamplingQuality& quality, const Int64& blockSize, CDataSocket::Progress* progress,
                     const char* name);
    ~CSoundPumpSocket() override;

    Int64 DoPump(const CSocketRequest& request, Int64* sinkPosition, CDataSocket* hooks) override;
};
