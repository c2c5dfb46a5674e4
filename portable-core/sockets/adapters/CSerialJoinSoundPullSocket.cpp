/*
 * Puts a sound interface on the serial join. The constructor derives the join's frame traits from
 * the sound traits, so both bases describe the same frames, and AddInput adapts an input before
 * InsertInput tests and places it. Calls that both bases declare are sent to the join, so they
 * share its layout and position.
 */
#include "portable-core/sockets/adapters/CSerialJoinSoundPullSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/SoundFrameSize.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

CDataTraits JoinTraits(const CSoundTraits& traits)
{
    CDataTraits result;
    // The rate leaves no mark in these traits, so matching it is up to the adapter made in
    // AddInput.
    result.mFrameSize = SoundFrameSize(traits.GetSampleType(), traits.GetChannelCount());
    result.mOpsInterchangeable = 1;
    result.mOps = CFrameOps::GetDefault();
    return result;
}

} // namespace

CSerialJoinSoundPullSocket::CSerialJoinSoundPullSocket(const CSoundTraits& traits)
    : CSoundPullSocket(traits), CSerialJoinDataPullSocket(JoinTraits(traits))
{
}

CSerialJoinSoundPullSocket::~CSerialJoinSoundPullSocket() = default;

void CSerialJoinSoundPullSocket::AddInput(const CCountedPtr<CSoundPullSocket>& input, int index)
{
    if (!input)
        NoxThrowIfFailed(kSocketParameterError);
    CCountedPtr<CSoundPullSocket> adapter = input->CreateAdapter(*this, CResamplingQuality{}, 4096);
    // A mixdown delivers 16-bit or float whatever the format asked; the join
    // takes only frames in its own format.
    if (adapter && adapter->GetSampleType() != GetSampleType())
        adapter = adapter->CreateFormatAdapter(*this, CResamplingQuality{}, 4096);
    if (!adapter)
        NoxThrowIfFailed(kSocketParameterError);
    // The pointer made from the raw address takes its own share in the adapter, which keeps the
    // adapter alive in the join once the local one is gone.
    InsertInput(CCountedPtr<CDataPullSocket>(adapter.get()), index);
}

Int64 CSerialJoinSoundPullSocket::Read(const CSocketReadRequest& request)
{
    return CSerialJoinDataPullSocket::Read(request);
}

Int64 CSerialJoinSoundPullSocket::GetFrameCount() const
{
    return CSerialJoinDataPullSocket::GetFrameCount();
}

Int64 CSerialJoinSoundPullSocket::PumpTo(const CCountedPtr<CDataPushSocket>& sink, const CSocketRequest& request,
                                         const Int64& sinkPosition, const Int64& blockSize,
                                         CDataSocket::Progress* progress, bool zeroAfterWrite, const char* name)
{
    return CSerialJoinDataPullSocket::PumpTo(sink, request, sinkPosition, blockSize, progress, zeroAfterWrite, name);
}

Int64 CSerialJoinSoundPullSocket::DoRead(const CSocketReadRequest& request)
{
    // The qualified name matters: an unqualified call would come back to this override without
    // end.
    return CSerialJoinDataPullSocket::DoRead(request);
}

Int64 CSerialJoinSoundPullSocket::DoGetFrameCount() const
{
    return CSerialJoinDataPullSocket::DoGetFrameCount();
}
