/*
 * Spreads mono frames over the channels of a separate block, which the base class writes
 * downstream. The upstream side is mono in the downstream's sample type and rate.
 */
#include "portable-core/sockets/adapters/CSoundPushReplicatorSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/ReplicateFrames.h"

namespace {

const CSoundPushSocket& CheckedDownstream(const CCountedPtr<CSoundPushSocket>& downstream,
                                          const Int64& blockFrames)
{
    if (!downstream || downstream->GetChannelCount() < 1 || blockFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *downstream;
}

} // namespace

// The block needs no zeroing, since every channel of each frame sent is overwritten.
CSoundPushReplicatorSocket::CSoundPushReplicatorSocket(const CCountedPtr<CSoundPushSocket>& downstream,
                                                       const Int64& blockFrames)
    : CSoundPushBlockSocket(CSoundTraits(CheckedDownstream(downstream, blockFrames).GetSampleType(), 1,
                                         downstream->GetSampleRate()),
                            downstream),
      mBlock(*downstream, blockFrames, false)
{
}

CSoundPushReplicatorSocket::~CSoundPushReplicatorSocket() = default;

bool CSoundPushReplicatorSocket::ConvertFrames(const void* in, const Int64& n)
{
    // Input and block are separate memory, so no back-to-front order is requested. Samples a, b
    // for 2 channels become a, a, b, b.
    ReplicateFrames(mBlock.mData, in, GetSampleType().GetBytesPerSample(), mDownstream->GetChannelCount(), n, false);
    return true;
}
