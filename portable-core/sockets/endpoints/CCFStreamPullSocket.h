#pragma once

#include "platform/corefoundation/CFStream.h"
#include "portable-core/sockets/core/CDataPullSocket.h"

// Reads frames from a Core Foundation read stream, which cannot seek: only
// reads at the current position are served. The stream is not retained.
class CCFStreamPullSocket : public CDataPullSocket {
public:
    // frameCount is what the socket reports; closeStream closes the stream
    // with the socket.
    CCFStreamPullSocket(CFReadStreamRef stream, int frameSize, bool closeStream, const Int64& frameCount);
    ~CCFStreamPullSocket() override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    Int64 mFrameCount;
    Int64 mPosition = 0;
    CFReadStreamRef mReadStream;
    bool mCloseStream;
};
