#pragma once

#include <memory>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/CSampleFunnel.h"

// Reads its upstream and hands the reader the samples in another format (or
// filtered), a step of frames at a time; channels and rate pass unchanged.
class CSoundConverterInputSocket : public CSoundForwardPullSocket {
public:
    // Throws kSocketParameterError for a format without a funnel or a step below 1.
    CSoundConverterInputSocket(const CCountedPtr<CSoundPullSocket>& upstream, const CSampleType& format,
                               const CCountedPtr<CSampleFunnel::Filter>& filter, const Int64& step);
    ~CSoundConverterInputSocket() override;

    // False, changing nothing, for a null upstream, another channel count or
    // rate, or a format without a funnel.
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override;
    bool HasConverter() const { return mConverter != nullptr; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;

private:
    void RebuildConverter();

    CCountedPtr<CSampleFunnel::Filter> mFilter;
    std::unique_ptr<CSampleFunnel> mConverter;
    CFrameBlock mStagingBlock;
    Int64 mStep = 0;
};
