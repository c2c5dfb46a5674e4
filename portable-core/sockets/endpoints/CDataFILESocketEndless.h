#pragma once

#include "portable-core/sockets/endpoints/CDataFILESocket.h"

// A file socket whose positioned reads wrap at the loop length; its length
// is not known. A read across the loop's end stops at the end of the file.
class CDataFILESocketEndless : public CDataFILESocket {
public:
    // loopLength 0 or below: no wrapping.
    CDataFILESocketEndless(const char* path, const char* mode, unsigned frameSize, const Int64& loopLength);
    CDataFILESocketEndless(FILE* file, bool ownsFile, unsigned frameSize, const Int64& loopLength);

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    Int64 mLoopLength;
};
