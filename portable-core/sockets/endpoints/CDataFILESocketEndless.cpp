/*
 * Turns a stream socket into a looped source by folding each positioned request into the loop
 * before the base class reads it, and by answering kSequential for the length.
 */
#include "portable-core/sockets/endpoints/CDataFILESocketEndless.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"

CDataFILESocketEndless::CDataFILESocketEndless(const char* path, const char* mode, unsigned frameSize,
                                               const Int64& loopLength)
    : CDataFILESocket(path, mode, frameSize), mLoopLength(loopLength)
{
}

CDataFILESocketEndless::CDataFILESocketEndless(FILE* file, bool ownsFile, unsigned frameSize,
                                               const Int64& loopLength)
    : CDataFILESocket(file, ownsFile, frameSize), mLoopLength(loopLength)
{
}

Int64 CDataFILESocketEndless::DoRead(const CSocketReadRequest& request)
{
    // With a loop length of 100, position 250 becomes 50. The change is made in the caller's own
    // request.
    if (mLoopLength > 0 && request.mPosition != kSequential)
        request.mPosition = request.mPosition % mLoopLength;
    return CDataFILESocket::DoRead(request);
}

Int64 CDataFILESocketEndless::DoGetFrameCount() const
{
    return kSequential;
}
