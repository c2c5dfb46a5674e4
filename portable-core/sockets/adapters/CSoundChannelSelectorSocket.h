#pragma once

#include <array>
#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CSoundChannelDeinterleaver.h"
#include "portable-core/sockets/adapters/CSoundChannelInterleaver.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Delivers a chosen list of its upstream's channels in a chosen order
// (repeats allowed): output channel i carries upstream channel map[i].
class CSoundChannelSelectorSocket : public CSoundPullSocket {
public:
    // Throws kSocketParameterError for a null upstream, channels outside
    // 1-64, an upstream of more than 64 channels, a map entry outside the
    // upstream's channels, or a step below 1.
    CSoundChannelSelectorSocket(const CCountedPtr<CSoundPullSocket>& upstream, int channels, const int32_t* map,
                                const Int64& step);
    ~CSoundChannelSelectorSocket() override;

    // Throws kSocketParameterError for an index or channel out of range.
    void SetSourceChannel(int index, int channel);
    // Refused (false) for null, another rate or sample format, or an upstream
    // whose channels do not cover every map entry; the map and the traits stay.
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override;

    int32_t GetSourceChannel(int index) const { return mChannelMap[static_cast<size_t>(index)]; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CSoundChannelDeinterleaver> mDeinterleaver;
    CCountedPtr<CSoundChannelInterleaver> mInterleaver;
    std::array<int32_t, 64> mChannelMap{};
    Int64 mStep = 0;
    CFrameBlock mPlaneBlock;
};
