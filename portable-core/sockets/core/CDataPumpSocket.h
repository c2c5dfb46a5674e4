#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"
#include "portable-core/sockets/core/CDataSocket.h"
#include "portable-core/sockets/core/CSidebandList.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/text/CLogText.h"

// Moves frames from a pull source into a push sink (or drops them when there
// is none) in blocks. Frames the sink did not take stay in the block and are
// written first by the next call.
class CDataPumpSocket : public CDataSocket {
public:
    // Throws kNoxResultInvalidPointer for a null source, kSocketParameterError
    // for a sink whose traits do not fit the source's.
    CDataPumpSocket(const CCountedPtr<CDataPullSocket>& source, const CCountedPtr<CDataPushSocket>& sink,
                    const Int64& blockSize, CDataSocket::Progress* progress, bool zeroAfterWrite,
                    const char* name);
    ~CDataPumpSocket() override;

    // Pumps the request's count (negative: up to the source's count, or until
    // it runs dry) with the first frame at the sink position.
    virtual Int64 Pump(const CSocketRequest& request, const Int64& sinkPosition);
    // Kept for the whole call; none by default.
    virtual CCountedPtr<CCountedObject> CreatePumpContext(const CSocketRequest& request);
    // Sees every non-empty block before it goes to the sink; a failure ends the call.
    virtual int ProcessBlock(const CCountedPtr<CCountedObject>& context, CFrameBlock& block, const Int64& frames);
    // The pump loop; hooks (a forward pump, or null) see every block.
    virtual Int64 DoPump(const CSocketRequest& request, Int64* sinkPosition, CDataSocket* hooks);

    const CCountedPtr<CDataPullSocket>& GetSource() const { return mSource; }
    const CCountedPtr<CDataPushSocket>& GetSink() const { return mSink; }
    const Int64& GetBlockFrames() const { return mBlockFrames; }
    CDataSocket::Progress* GetProgress() const { return mProgress; }
    bool GetZeroAfterWrite() const { return mZeroAfterWrite; }
    const CLogText& GetName() const { return mName; }
    // Frames read but not yet taken by the sink.
    Int64 GetHeldFrames() const { return mBufferEnd - mBufferStart; }

protected:
    CCountedPtr<CDataPullSocket> mSource;
    CCountedPtr<CDataPushSocket> mSink;
    Int64 mPosition = kSequential;
    Int64 mBufferStart = 0;
    Int64 mBufferEnd = 0;
    CFrameBlock mBlock;
    CSidebandList mBlockSidebands;
    Int64 mBlockFrames;
    CDataSocket::Progress* mProgress;
    bool mZeroAfterWrite;

private:
    // Position of block frame 0 in the numbering of mBlockSidebands, so the
    // entries of block frames [start, end) are found by index.
    Int64 mBlockBase = 0;

protected:
    // Last, so the fields every block reads share as few cache lines as they can.
    CLogText mName;
};
