#pragma once

#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sockets/core/SocketPositions.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/resampling/CSampleRateConverterExactBase.h"

// Accepts 16-bit or float frames at downstream rate × M / L and writes float
// frames at the downstream's rate. Output frame o lies at input position
// o·M/L, as in the pull resampler; it is written once its whole window has
// been written, so the last N − h − 1 frames' outputs wait for more input or
// for the tail that Flush(true) writes when includeTail is set. Writes must
// be contiguous.
class CPushSampleRateConverterExact : public CSoundPushSocket, public CSampleRateConverterExactBase {
public:
    // Throws kSocketParameterError for a null downstream, a filter description with L or M
    // below 1 or no taps, an input type other than 16-bit or float, or fewer
    // block frames than 128 or than 6 × taps.
    CPushSampleRateConverterExact(const CCountedPtr<CSoundPushSocket>& downstream, const CResamplingFilterSpec& spec,
                                  const CSampleType& inputType, bool useDouble, const Int64& blockFrames,
                                  bool includeTail);
    ~CPushSampleRateConverterExact() override;

    Int64 GetInputCapacity() const { return mInputCapacity; }
    Int64 GetOutputCapacity() const { return mOutputCapacity; }
    Int64 GetNextOutputPosition() const { return mNextOutputPosition; }

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool end) override;

private:
    CCountedPtr<CSoundPushSocket> mDownstream;
    CFrameBlock mInputBlock;
    CFrameBlock mOutputBlock;
    Int64 mInputCapacity = 0;
    Int64 mOutputCapacity = 0;
    Int64 mHeldFrames = 0;
    Int64 mFirstHeldPosition = kSequential;
    Int64 mNextInputPosition = kSequential;
    Int64 mNextOutputPosition = kSequential;
    bool mIncludeTail = false;
};
