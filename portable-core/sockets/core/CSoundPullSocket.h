#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sound/CResamplingQuality.h"
#include "portable-core/sound/CSoundTraits.h"

class CSoundPushSocket;

// A pull socket of interleaved samples. Its frame size follows its sample
// format and channel count. The adapter and pump factories go through the
// installed CSoundSocketFactory; without one they answer null, and CreatePump
// makes a plain data pump.
class CSoundPullSocket : public CDataPullSocket, public CSoundTraits {
public:
    CSoundPullSocket();
    // Plain-memory frames of the default operations in the given format.
    explicit CSoundPullSocket(const CSoundTraits& traits);
    ~CSoundPullSocket() override = default;

    CCountedPtr<CDataPumpSocket> CreatePump(const CCountedPtr<CDataPushSocket>& sink, const Int64& blockSize,
                                            CDataSocket::Progress* progress, bool zeroAfterWrite,
                                            const char* name) override;
    virtual CCountedPtr<CDataPumpSocket> CreateSoundPump(const CCountedPtr<CSoundPushSocket>& sink,
                                                         const CResamplingQuality& quality, const Int64& blockSize,
                                                         CDataSocket::Progress* progress, const char* name);
    // Pumps through a new sound pump; without one the request fails with
    // kSocketStateError.
    virtual Int64 SoundPumpTo(const CCountedPtr<CSoundPushSocket>& sink, const CSocketRequest& request,
                              const Int64& sinkPosition, const CResamplingQuality& quality, const Int64& blockSize,
                              CDataSocket::Progress* progress, const char* name);
    virtual CCountedPtr<CSoundPullSocket> CreateFormatAdapter(const CSoundTraits& target,
                                                              const CResamplingQuality& quality, const Int64& step);
    virtual CCountedPtr<CSoundPullSocket> CreateAdapter(const CSoundTraits& target, const CResamplingQuality& quality,
                                                        const Int64& step);
    virtual CCountedPtr<CSoundPullSocket> CreateChannelSelector(int channel, int unused, const Int64& step);
    virtual CCountedPtr<CSoundPullSocket> CreateStereoSelector(const Int64& step);
    // Replaces the socket read from; false here (forward forms override it).
    virtual bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream);

    // Both keep the frame size in step with the format.
    void SetSampleType(const CSampleType& sampleType) override;
    void SetChannelCount(int channelCount) override;
};
