#pragma once

#include "portable-core/sound/CFramePointer.h"

// The frames `count` frames on from `frames` (null data stays null).
inline CFramePointer FramesAfter(const CFramePointer& frames, const Int64& count)
{
    CFramePointer out = frames;
    if (out.mData)
        out.mData = static_cast<unsigned char*>(out.mData) + count * out.mFrameSize;
    return out;
}
