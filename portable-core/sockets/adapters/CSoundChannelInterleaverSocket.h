#pragma once

#include <memory>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CSoundChannelInterleaver.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Reads several mono upstreams and delivers them as the channels of one
// interleaved stream; a step ends at the shortest source.
class CSoundChannelInterleaverSocket : public CSoundPullSocket {
public:
    // Throws kSocketParameterError unless there are 1-64 sources, each mono
    // with the first source's sample format and rate, and the step is at
    // least 1 frame.
    CSoundChannelInterleaverSocket(int count, const CCountedPtr<CSoundPullSocket>* sources, const Int64& step);
    ~CSoundChannelInterleaverSocket() override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    int mSourceCount = 0;
    std::unique_ptr<CCountedPtr<CSoundPullSocket>[]> mSources;
    CCountedPtr<CSoundChannelInterleaver> mInterleaver;
    CFrameBlock mPlaneBlock;
};
