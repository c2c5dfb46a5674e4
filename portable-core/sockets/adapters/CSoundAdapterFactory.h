#pragma once

#include "portable-core/sockets/core/CSoundSocketFactory.h"

// Builds the sound bases' adapter chains (rate converters, format converters,
// mixdown, replication, channel selectors and the interleaver) and their
// sound pumps. Install makes the bases answer from here.
class CSoundAdapterFactory : public CSoundSocketFactory {
public:
    // The process-wide factory, installed on first call; returns it.
    static CSoundAdapterFactory& Install();

    CCountedPtr<CDataPumpSocket> CreatePump(CSoundPullSocket& source, const CCountedPtr<CDataPushSocket>& sink,
                                            const Int64& blockSize, CDataSocket::Progress* progress,
                                            bool zeroAfterWrite, const char* name) override;
    CCountedPtr<CDataPumpSocket> CreateSoundPump(CSoundPullSocket& source, const CCountedPtr<CSoundPushSocket>& sink,
                                                 const CResamplingQuality& quality, const Int64& blockSize,
                                                 CDataSocket::Progress* progress, const char* name) override;
    // Another channel count throws kSocketParameterError.
    CCountedPtr<CSoundPullSocket> CreateFormatAdapter(CSoundPullSocket& source, const CSoundTraits& target,
                                                      const CResamplingQuality& quality, const Int64& step) override;
    CCountedPtr<CSoundPullSocket> CreateAdapter(CSoundPullSocket& source, const CSoundTraits& target,
                                                const CResamplingQuality& quality, const Int64& step) override;
    CCountedPtr<CSoundPullSocket> CreateChannelSelector(CSoundPullSocket& source, int channel, int unused,
                                                        const Int64& step) override;
    // Fewer than two channels throw kSocketParameterError.
    CCountedPtr<CSoundPullSocket> CreateStereoSelector(CSoundPullSocket& source, const Int64& step) override;
    // Another channel count throws kSocketParameterError.
    CCountedPtr<CSoundPushSocket> CreateFormatAdapter(CSoundPushSocket& sink, const CSoundTraits& source,
                                                      const CResamplingQuality& quality, const Int64& step) override;
    CCountedPtr<CSoundPushSocket> CreateAdapter(CSoundPushSocket& sink, const CSoundTraits& source,
                                                const CResamplingQuality& quality, const Int64& step) override;
};
