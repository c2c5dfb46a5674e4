#pragma once

#include <cstdio>

#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"

// A C library stream as a pull face and a push face; both faces share the
// stream and its position. Positions and counts are in frames.
class CDataFILESocket : public CDataPullSocket, public CDataPushSocket {
public:
    // Opens the path with the mode ("ab+" for null); throws kSocketIOError
    // when it cannot be opened. The socket owns the stream.
    CDataFILESocket(const char* path, const char* mode, unsigned frameSize);
    // Adopts the stream; throws kSocketIOError for null.
    CDataFILESocket(FILE* file, bool ownsFile, unsigned frameSize);
    ~CDataFILESocket() override;

    virtual Int64 GetPosition();
    virtual bool Seek(const Int64& frames, int whence);

    static bool Rename(const char* from, const char* to);
    static bool Remove(const char* path);

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

    int32_t FrameSize() const { return CDataPullSocket::mFrameSize; }

private:
    void SetTraits(unsigned frameSize);
    // The C library wants a seek between a read and a write on one stream;
    // without it what is read or written after the turn is undefined.
    void TurnTo(bool writing);

    FILE* mFile = nullptr;
    bool mOwnsFile = false;
    // Writes land at the end whatever the position (an append mode).
    bool mAppends = false;
    int mLastDirection = 0;  // 0 none, 1 read, 2 write
};
