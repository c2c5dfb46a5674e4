/*
 * Holds the content of one log entry in a data buffer and renders it as origin, level prefix and
 * content. The constructor copies or borrows the origin, and an ownership flag tells the
 * destructor whether to free it. AppendTo builds the line in a local text first, so the target
 * receives it in a single append.
 */
#include "portable-core/sockets/endpoints/CLogBuffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/endpoints/CDataSocketLoggerHybrid.h"
#include "portable-core/text/CLogText.h"

CLogBuffer::CLogBuffer(const CDataTraits& format, const Int64& frameCount, int flags, int level, const char* origin,
                       bool copyOrigin)
    : CDataBuffer(format, frameCount, flags, CSidebandList(), 0, 0), mLevel(level)
{
    if (copyOrigin) {
        const size_t length = origin ? std::strlen(origin) : 0;
        mOrigin = static_cast<char*>(std::malloc(length + 1));
        if (!mOrigin)
            NoxThrowIfFailed(kNoxResultOutOfMemory);
        if (length)
            std::memcpy(mOrigin, origin, length);
        mOrigin[length] = '\0';
        mOwnsOrigin = true;
    } else {
        // A borrowed origin must outlive the buffer. The cast only lets both cases share one
        // member; nothing here writes through it.
        mOrigin = const_cast<char*>(origin);
    }
}

CLogBuffer::~CLogBuffer()
{
    if (mOwnsOrigin)
        std::free(mOrigin);
}

void CLogBuffer::AppendTo(CLogText& text)
{
    CLogText line;
    // A copied null origin is an empty string and still adds ": "; a borrowed null adds nothing.
    if (mOrigin) {
        const char* origin = mOrigin;
        line.AppendCString(origin);
        line.Append(": ", 2);
    }
    const char* prefix = CDataSocketLoggerHybrid::LevelPrefix(mLevel);
    line.AppendCString(prefix);
    const Int64 count = CDataPullSocket::GetFrameCount();
    const CFrameBlock& block = GetBlock();
    const Int64 bytes = count * block.mFrameSize;
    // Append takes an int length, so content above INT_MAX bytes is left out and only origin and
    // prefix remain.
    if (count > 0 && bytes <= INT_MAX) {
        // Content starts behind the head frames: 2 head frames of 4 bytes put it 8 bytes in.
        const char* data = block.mOpsInterchangeable && block.mData
                               ? static_cast<const char*>(block.mData) + GetHeadFrames() * block.mFrameSize
                               : nullptr;
        line.Append(data, static_cast<int>(bytes));
    }
    text.Append(line.GetText(), line.GetLength());
}
