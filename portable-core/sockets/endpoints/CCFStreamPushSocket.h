#pragma once

#include "platform/corefoundation/CFStream.h"
#include "portable-core/sockets/core/CDataPushSocket.h"

// Writes frames to a Core Foundation write stream at its current position.
// While the stream takes nothing the write waits in 10 ms steps, up to the
// request's deadline. The stream is not retained.
class CCFStreamPushSocket : public CDataPushSocket {
public:
    CCFStreamPushSocket(CFWriteStreamRef stream, int frameSize, bool closeStream);
    ~CCFStreamPushSocket() override;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;

private:
    Int64 mPosition = 0;
    CFWriteStreamRef mWriteStream;
    bool mCloseStream;
};
