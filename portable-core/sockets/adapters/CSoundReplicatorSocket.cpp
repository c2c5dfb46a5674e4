/*
 * Reads mono frames straight into the reader's buffer and widens them there, so no scratch block
 * is needed. Position and frame count pass through unchanged, because one mono frame becomes one
 * output frame.
 */
#include "portable-core/sockets/adapters/CSoundReplicatorSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/adapters/ReplicateFrames.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

const CSoundPullSocket& CheckedUpstream(const CCountedPtr<CSoundPullSocket>& upstream, int channels)
{
    if (!upstream || upstream->GetChannelCount() != 1 || channels < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *upstream;
}

} // namespace

CSoundReplicatorSocket::CSoundReplicatorSocket(const CCountedPtr<CSoundPullSocket>& upstream, int channels)
    : CSoundPullSocket(CSoundTraits(CheckedUpstream(upstream, channels).GetSampleType(), channels,
                                    upstream->GetSampleRate())),
      mUpstream(upstream)
{
}

CSoundReplicatorSocket::~CSoundReplicatorSocket()
{
    mUpstream.reset();
}

Int64 CSoundReplicatorSocket::DoRead(const CSocketReadRequest& request)
{
    // The mono frames land at the start of the reader's buffer and spread out
    // from the back.
    CFramePointer mono = request.mBuffer;
    // Same memory, but described with the upstream's traits, so that it is filled with mono
    // frames.
    static_cast<CDataTraits&>(mono) = *mUpstream;
    CSocketReadRequest part(request, request.mPosition, nullptr, request.mRequested, mono);
    // The clamp keeps the widening within the frames the reader asked for.
    const Int64 got = std::clamp<Int64>(mUpstream->Read(part), 0, std::max<Int64>(request.mRequested, 0));
    // Going from the back protects unread samples: a, b, c in stereo puts c in slots 4 and 5, then
    // b in 2 and 3. From the front, a in slot 1 would overwrite b.
    if (got > 0 && FrameData(request.mBuffer))
        ReplicateFrames(request.mBuffer.mData, request.mBuffer.mData, GetSampleType().GetBytesPerSample(),
                        GetChannelCount(), got, true);
    Int64 frames = -1;
    request.MergeResultFrom(part, frames, false);
    return request.Finish();
}

Int64 CSoundReplicatorSocket::DoGetFrameCount() const
{
    return mUpstream->GetFrameCount();
}
