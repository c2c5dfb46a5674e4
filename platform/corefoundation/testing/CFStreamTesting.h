#pragma once

// Test controls of the streams: a write stream that answers by script. It
// takes nothing for the first zeroCount writes, then at most chunk bytes per
// write for partialCount writes, then fails every write. The bytes taken are
// kept for the test to read.

#include <new>
#include <vector>

#include "platform/corefoundation/CFStreamObject.h"

class CFTestingScriptedWriteStream final : public CFStreamObject {
public:
    CFTestingScriptedWriteStream(int zeroCount, CFIndex chunk, int partialCount)
        : CFStreamObject(false), mZeroCount(zeroCount), mChunk(chunk), mPartialCount(partialCount)
    {
    }

    std::vector<UInt8> mTaken;
    int mCalls = 0;

protected:
    CFIndex WriteBytes(const UInt8* buffer, CFIndex length) override
    {
        ++mCalls;
        if (mZeroCount > 0) {
            --mZeroCount;
            return 0;
        }
        if (mPartialCount <= 0)
            return -1;
        --mPartialCount;
        const CFIndex n = length < mChunk ? length : mChunk;
        mTaken.insert(mTaken.end(), buffer, buffer + n);
        return n;
    }

private:
    int mZeroCount;
    CFIndex mChunk;
    int mPartialCount;
};

inline CFTestingScriptedWriteStream* CFTestingCreateScriptedWriteStream(int zeroCount, CFIndex chunk,
                                                                        int partialCount)
{
    return new (std::nothrow) CFTestingScriptedWriteStream(zeroCount, chunk, partialCount);
}
