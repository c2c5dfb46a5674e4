#pragma once

#include "portable-core/sound/CFramePointer.h"

// The frames count frames further on (a buffer without data stays without).
inline CFramePointer AdvanceFrames(const CFramePointer& frames, const Int64& count)
{
    CFramePointer result = frames;
    if (result.mData)
        result.mData = static_cast<char*>(result.mData) + count * result.mFrameSize;
    return result;
}

// The data pointer of plain-memory frames, null otherwise.
inline void* FrameData(const CFramePointer& frames)
{
    return frames.mOpsInterchangeable ? frames.mData : nullptr;
}
