#pragma once

#include "portable-core/sockets/adapters/CSoundPushBlockSocket.h"
#include "portable-core/sockets/buffers/CSoundBuffer.h"

// Takes frames of several channels and writes each downstream as one sample,
// the mean of its channels. The inner socket takes mono frames of this
// socket's format (16-bit or float); CreateAdapter builds what lies behind it.
class CSoundPushMixdownSocket : public CSoundPushBlockSocket {
public:
    // Accepts `channels` channels in the inner socket's format and rate,
    // mixing through a scratch of scratchFrames mono frames. Throws
    // kSocketParameterError for a null or non-mono inner socket, a format
    // other than 2 or 6, channels below 1 or a scratch below 1 frame.
    CSoundPushMixdownSocket(const CCountedPtr<CSoundPushSocket>& inner, int channels, const Int64& scratchFrames);
    ~CSoundPushMixdownSocket() override;

    const CCountedPtr<CSoundPushSocket>& GetInner() const { return mDownstream; }

protected:
    const CFrameBlock& GetConvertBlock() const override { return mScratch.GetBlock(); }
    bool ConvertFrames(const void* in, const Int64& n) override;

private:
    CSoundBuffer mScratch;
};
