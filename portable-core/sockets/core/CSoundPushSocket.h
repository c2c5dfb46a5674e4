#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPushSocket.h"
#include "portable-core/sound/CResamplingQuality.h"
#include "portable-core/sound/CSoundTraits.h"

// A push socket of interleaved samples. Its frame size follows its sample
// format and channel count. The adapter factories go through the installed
// CSoundSocketFactory and answer null without one.
class CSoundPushSocket : public CDataPushSocket, public CSoundTraits {
public:
    CSoundPushSocket();
    // Plain-memory frames of the default operations in the given format.
    explicit CSoundPushSocket(const CSoundTraits& traits);
    ~CSoundPushSocket() override = default;

    // Replaces the socket written to; false here (forward forms override it).
    virtual bool SetDownstream(const CCountedPtr<CSoundPushSocket>& downstream);
    // Adapters that accept frames in the source format.
    virtual CCountedPtr<CSoundPushSocket> CreateFormatAdapter(const CSoundTraits& source,
                                                              const CResamplingQuality& quality, const Int64& step);
    virtual CCountedPtr<CSoundPushSocket> CreateAdapter(const CSoundTraits& source, const CResamplingQuality& quality,
                                                        const Int64& step);

    void SetSampleType(const CSampleType& sampleType) override;
    void SetChannelCount(int channelCount) override;
};
