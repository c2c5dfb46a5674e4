#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"

// Sound samples written into a data push socket (a byte stream, as a rule)
// from a fixed offset on. Positions are in sound frames. Counts the highest
// frame position reached and, with flushEachWrite, flushes after every write.
class CSoundFileOutputSocket : public CSoundPushSocket {
public:
    CSoundFileOutputSocket(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                           const Int64& dataOffset, bool flushEachWrite = false);
    // Flushes (final) and releases the sink; a failing flush is dropped.
    ~CSoundFileOutputSocket() override;

    const Int64& GetDataOffset() const { return mDataOffset; }
    const Int64& GetFramesWritten() const { return mFramesWritten; }

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

    // The write itself, without the count and the flush.
    Int64 WriteSamples(const CSocketWriteRequest& request);
    // Sound frame size over the sink's, when it divides exactly; else 0.
    Int64 FrameRatio() const;
    // Flush(true) that never throws, for destructors.
    void FlushQuietly();

    CCountedPtr<CDataPushSocket> mSink;
    Int64 mDataOffset;
    Int64 mPosition = 0;
    // Writes stop at this frame (-1: no limit), where a container's sizes end.
    Int64 mFrameLimit = -1;
    Int64 mFramesWritten = 0;
    bool mFlushEachWrite;
};
