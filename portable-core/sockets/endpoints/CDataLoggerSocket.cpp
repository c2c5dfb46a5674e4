/*
 * Forwards the logger calls to the target and lets the inherited push and pull faces work on top
 * of them: written data arrives at Relay, and pull reads arrive at ReadData, which fetches from
 * the target's own pull face. Without a target, lines count as taken and reads give nothing.
 */
#include "portable-core/sockets/endpoints/CDataLoggerSocket.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"

CDataLoggerSocket::CDataLoggerSocket(const CDataTraits& traits, const Settings& settings,
                                     const CCountedPtr<CRelayLogger>& target)
    : CDataSocketLoggerHybrid(traits, settings), mTarget(target)
{
}

CDataLoggerSocket::~CDataLoggerSocket() = default;

int CDataLoggerSocket::Relay(const char* origin, int level, const char* text, int length)
{
    return mTarget ? mTarget->Relay(origin, level, text, length) : length;
}

void CDataLoggerSocket::GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter)
{
    if (mTarget)
        mTarget->GetTarget(out, kind, parameter);
    else
        out = nullptr;
}

void CDataLoggerSocket::Flush()
{
    if (mTarget)
        mTarget->Flush();
}

int CDataLoggerSocket::WriteData(const void* data, int length)
{
    return mTarget ? mTarget->WriteData(data, length) : 0;
}

int CDataLoggerSocket::GetDataSocket(void** out, int direction)
{
    // The base answers directions 0 and 1 itself, so only other directions reach the target.
    if (CDataSocketLoggerHybrid::GetDataSocket(out, direction) == 0)
        return 0;
    return mTarget ? mTarget->GetDataSocket(out, direction) : -1;
}

int CDataLoggerSocket::ReadData(void* buffer, int length)
{
    if (!mTarget || length <= 0)
        return 0;
    void* face = nullptr;
    if (mTarget->GetDataSocket(&face, 1) != 0 || !face)
        return 0;
    // The face came with a reference, which this pointer now holds.
    CCountedPtr<CDataPullSocket> input(static_cast<CDataPullSocket*>(face));
    // Drops the reference GetDataSocket added, leaving the pointer's own; without this the face
    // would leak.
    input->Release();
    const int32_t frameSize = input->mFrameSize;
    // Whole frames only: 10 bytes with 4-byte frames ask for 2 frames and return at most 8.
    const Int64 frames = frameSize == 0 ? length : length / frameSize;
    if (frames <= 0)
        return 0;
    CFramePointer into;
    // The buffer is described by the input's traits, as the frames come in its format.
    static_cast<CDataTraits&>(into) = static_cast<const CDataTraits&>(*input);
    into.mData = buffer;
    // The position is only used here; the inherited DoRead advances it once the frames have
    // arrived.
    CSocketReadRequest request(GetReadPosition(), frames, into, 0xF, kLXTimeStampUnlimited);
    const Int64 got = input->Read(request);
    return got > 0 ? static_cast<int>(frameSize == 0 ? got : got * frameSize) : 0;
}
