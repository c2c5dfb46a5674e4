/*
 * Bridges logging and data sockets in both directions. Relay formats a line and sends it through
 * WriteRaw to the push face, while the default DoWrite hands pushed bytes to Relay, and DoRead and
 * ReadData likewise lead into each other. A derived class has to override one side of each pair,
 * or the calls would circle. The read and write positions run separately and count frames.
 */
#include "portable-core/sockets/endpoints/CDataSocketLoggerHybrid.h"

#include <climits>
#include <cstring>

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/text/CLogText.h"

namespace {

CFramePointer FramesOf(const void* data, const CDataTraits& traits)
{
    CFramePointer frames;
    static_cast<CDataTraits&>(frames) = traits;
    frames.mData = const_cast<void*>(data);
    return frames;
}

}  // namespace

CDataSocketLoggerHybrid::CDataSocketLoggerHybrid(const CDataTraits& traits, const Settings& settings)
    : mSettings(settings)
{
    // Both faces carry their own CDataTraits, so a direct cast would be ambiguous; each copy is
    // set through its face.
    static_cast<CDataTraits&>(static_cast<CDataPullSocket&>(*this)) = traits;
    static_cast<CDataTraits&>(static_cast<CDataPushSocket&>(*this)) = traits;
}

CDataSocketLoggerHybrid::~CDataSocketLoggerHybrid() = default;

const char* CDataSocketLoggerHybrid::LevelPrefix(int level)
{
    static const char* const kPrefixes[] = {"", "Bin:", "V:", "", "WARNING:", "ERROR:"};
    return level >= 0 && level <= 5 ? kPrefixes[level] : "";
}

int CDataSocketLoggerHybrid::Relay(const char* origin, int level, const char* text, int length)
{
    // Dropped lines still answer their length, so the caller sees them as taken.
    if (level < mSettings.mMinLevel || length <= 0 || level > mSettings.mMaxLevel)
        return length;
    // Level 1 data, and text for frames that are not one byte, go out unchanged, with no name,
    // prefix or line end.
    if (level == 1 || FrameSize() != 1) {
        WriteRaw(text, length);
        return length;
    }
    CLogText line;
    // Name "Net", level 4, origin "io" and text "slow" with both line flags give "NetWARNING:io:
    // slow" and a newline; nothing separates the name from what follows.
    if (mSettings.mName)
        line.AppendCString(mSettings.mName);
    if (mSettings.mLineFlags & kLineLevel) {
        const char* prefix = LevelPrefix(level);
        line.AppendCString(prefix);
    }
    if (origin && (mSettings.mLineFlags & kLineOrigin)) {
        line.AppendCString(origin);
        line.Append(": ", 2);
    }
    line.Append(text, length);
    line.Append("\n", 1);
    WriteRaw(line.GetText(), line.GetLength());
    return length;
}

void CDataSocketLoggerHybrid::WriteRaw(const void* data, int length)
{
    if (length < 0)
        length = data ? static_cast<int>(std::strlen(static_cast<const char*>(data))) : 0;
    // Bytes beyond the last whole frame are left out: 10 bytes of 4-byte frames write 2 frames.
    const Int64 frames = FrameSize() == 0 ? length : length / FrameSize();
    if (frames <= 0)
        return;
    CSocketWriteRequest request(mWritePosition, frames, FramesOf(data, static_cast<CDataPushSocket&>(*this)),
                                CSocketRequest::kRaiseBits & 0xF, kLXTimeStampUnlimited);
    CDataPushSocket::Write(request);
    mWritePosition += frames;
}

int CDataSocketLoggerHybrid::WriteData(const void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    // WriteRaw returns nothing, so the count comes from how far it moved the position: 2 frames of
    // 4 bytes answer 8.
    const Int64 before = mWritePosition;
    WriteRaw(data, length);
    const Int64 frames = mWritePosition - before;
    return static_cast<int>(FrameSize() == 0 ? frames : frames * FrameSize());
}

int CDataSocketLoggerHybrid::ReadData(void* buffer, int length)
{
    const Int64 frames = FrameSize() == 0 ? length : length / FrameSize();
    if (frames <= 0)
        return 0;
    CSocketReadRequest request(mReadPosition, frames, FramesOf(buffer, static_cast<CDataPullSocket&>(*this)),
                               CSocketRequest::kRaiseBits & 0xF, kLXTimeStampUnlimited);
    const Int64 got = CDataPullSocket::Read(request);
    if (got <= 0)
        return 0;
    // Moves by the frames that arrived, so a short read continues where it stopped.
    mReadPosition += got;
    return static_cast<int>(FrameSize() == 0 ? got : got * FrameSize());
}

int CDataSocketLoggerHybrid::GetDataSocket(void** out, int direction)
{
    if (direction != 0 && direction != 1)
        return -1;
    if (!out)
        return 0;
    // This reference belongs to the caller, who must release it.
    AddRef();
    *out = direction == 1 ? static_cast<void*>(static_cast<CDataPullSocket*>(this))
                          : static_cast<void*>(static_cast<CDataPushSocket*>(this));
    return 0;
}

Int64 CDataSocketLoggerHybrid::DoRead(const CSocketReadRequest& request)
{
    // The stream cannot seek: a position is accepted only if it is kSequential or the one already
    // reached.
    if (request.mPosition != kSequential && request.mPosition != mReadPosition) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    Int64 frames = 0;
    const Int64 bytes = static_cast<Int64>(FrameSize()) * request.mRequested;
    // ReadData takes an int length, so the byte count must fit one.
    if (bytes >= 1 && bytes <= INT_MAX) {
        // A virtual call: CDataLoggerSocket's override reads from its target here.
        const int got = ReadData(request.mBuffer.mData, static_cast<int>(bytes));
        frames = FrameSize() == 0 ? got : got / FrameSize();
        if (frames > 0)
            mReadPosition += frames;
    }
    request.SetResult(0, frames, false);
    return request.Finish();
}

Int64 CDataSocketLoggerHybrid::DoGetFrameCount() const
{
    return kSequential;
}

Int64 CDataSocketLoggerHybrid::DoWrite(const CSocketWriteRequest& request)
{
    // As with reads, a write must continue at the current position.
    if (request.mPosition != kSequential && request.mPosition != mWritePosition) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    const Int64 bytes = static_cast<Int64>(FrameSize()) * request.mRequested;
    if (bytes > 0 && bytes <= INT_MAX) {
        const int length = static_cast<int>(bytes);
        // With a threshold of 64, 64 bytes go at level 1 and 63 at mDataLevel; a negative
        // threshold turns this off.
        const bool binary = mSettings.mBinaryThreshold >= 0 && length >= mSettings.mBinaryThreshold;
        Relay(mSettings.mName, binary ? 1 : mSettings.mDataLevel, static_cast<const char*>(request.mBuffer.mData),
              length);
        mWritePosition += request.mRequested;
    }
    // A negative request is answered with -1.
    request.SetResult(0, request.mRequested >= 0 ? request.mRequested : -1, false);
    return request.Finish();
}

int CDataSocketLoggerHybrid::DoFlush(bool)
{
    return 0;
}
