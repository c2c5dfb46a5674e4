/*
 * Averages each frame's channels into a mono scratch block that the base class then writes
 * downstream. Sample format and rate stay those of the inner socket; only the channel count
 * changes.
 */
#include "portable-core/sockets/adapters/CSoundPushMixdownSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/MixdownFrames.h"

namespace {

// The inner socket must be mono because each frame yields exactly one sample.
const CSoundPushSocket& CheckedInner(const CCountedPtr<CSoundPushSocket>& inner, int channels,
                                     const Int64& scratchFrames)
{
    if (!inner || (inner->GetSampleType() != 2 && inner->GetSampleType() != 6) || inner->GetChannelCount() != 1 ||
        channels < 1 || scratchFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *inner;
}

} // namespace

CSoundPushMixdownSocket::CSoundPushMixdownSocket(const CCountedPtr<CSoundPushSocket>& inner, int channels,
                                                 const Int64& scratchFrames)
    : CSoundPushBlockSocket(CSoundTraits(CheckedInner(inner, channels, scratchFrames).GetSampleType(), channels,
                                         inner->GetSampleRate()),
                            inner),
      mScratch(*inner, scratchFrames)
{
}

CSoundPushMixdownSocket::~CSoundPushMixdownSocket() = default;

bool CSoundPushMixdownSocket::ConvertFrames(const void* in, const Int64& n)
{
    // A count below n is reported as a refusal, which ends the base's write loop before this block
    // goes downstream. Stereo samples 0.2 and 0.6 become 0.4.
    return MixdownFrames(mScratch.GetBlock().mData, in, GetSampleType(), GetChannelCount(), n) >= n;
}
