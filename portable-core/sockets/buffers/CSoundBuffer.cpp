/*
 * Gives one frame store a data face and two sound faces by sending the overridden read, count,
 * write and flush calls to CDataBuffer. The sound format is first turned into frame traits,
 * because that base is built from traits.
 */
#include "portable-core/sockets/buffers/CSoundBuffer.h"

#include "portable-core/sockets/core/SoundFrameSize.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Runs while the base initializers are evaluated, so it works from the format alone and touches no
// object state.
CDataTraits SoundFrames(const CSoundTraits& format)
{
    CDataTraits traits;
    traits.mFrameSize = SoundFrameSize(format.GetSampleType(), format.GetChannelCount());
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

}  // namespace

CSoundBuffer::CSoundBuffer(const CSoundTraits& format, const Int64& capacity)
    : CDataBuffer(SoundFrames(format), capacity, 0, CSidebandList(), 0, 0),
      CSoundPullSocket(format),
      CSoundPushSocket(format)
{
}

CSoundBuffer::~CSoundBuffer() = default;

Int64 CSoundBuffer::DoRead(const CSocketReadRequest& request)
{
    // The qualified name matters: an unqualified call would come back to this override and recurse
    // without end.
    return CDataBuffer::DoRead(request);
}

Int64 CSoundBuffer::DoGetFrameCount() const
{
    return CDataBuffer::DoGetFrameCount();
}

Int64 CSoundBuffer::DoWrite(const CSocketWriteRequest& request)
{
    return CDataBuffer::DoWrite(request);
}

int CSoundBuffer::DoFlush(bool final)
{
    return CDataBuffer::DoFlush(final);
}
