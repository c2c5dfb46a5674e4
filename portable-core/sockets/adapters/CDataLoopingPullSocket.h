#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"

// Plays the region [loop start, loop end) of its source over and over. Output
// positions keep growing; only source positions fold back into the loop.
class CDataLoopingPullSocket : public CDataPullSocket {
public:
    // A loop end of kSequential is the source's frame count; a total of
    // kSequential plays without end. Both positions start at 0, so the first
    // read folds into the loop. Throws kNoxResultInvalidPointer for a null
    // source.
    CDataLoopingPullSocket(const CCountedPtr<CDataPullSocket>& source, const Int64& loopStart, const Int64& loopEnd,
                           const Int64& totalFrames);
    ~CDataLoopingPullSocket() override;

    const Int64& GetSourcePosition() const { return mSourcePosition; }
    const Int64& GetPosition() const { return mPosition; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CDataPullSocket> mSource;
    Int64 mLoopStart;
    Int64 mSourcePosition = 0;
    Int64 mPosition = 0;
    Int64 mLoopEnd;
    Int64 mTotalFrames;
};
