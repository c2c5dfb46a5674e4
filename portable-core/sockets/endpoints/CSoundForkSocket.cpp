/*
 * Joins a sound push socket and a data fork in one object, with the fork doing the work for both.
 * Write, Flush and their Do counterparts are overridden once for both bases, so a call through
 * either face ends in the fork. Sound outputs are wrapped in converters when added and unwrapped
 * again on lookup.
 */
#include "portable-core/sockets/endpoints/CSoundForkSocket.h"

#include "portable-core/sockets/buffers/CSoundConverterOutputSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

namespace {

CDataTraits FrameTraitsOf(const CSoundTraits& traits)
{
    // A temporary sound socket works out the frame traits, and only its CDataTraits part is copied
    // out.
    CSoundPushSocket probe(traits);
    return static_cast<const CDataTraits&>(probe);
}

}  // namespace

CSoundForkSocket::CSoundForkSocket(const CSoundTraits& traits, bool waitForOutputs)
    : CSoundPushSocket(traits), CDataForkSocket(FrameTraitsOf(traits), waitForOutputs)
{
}

CSoundForkSocket::~CSoundForkSocket() = default;

Int64 CSoundForkSocket::Write(const CSocketWriteRequest& request)
{
    return CDataForkSocket::Write(request);
}

int CSoundForkSocket::Flush(bool final)
{
    return CDataForkSocket::Flush(final);
}

Int64 CSoundForkSocket::DoWrite(const CSocketWriteRequest& request)
{
    return CDataForkSocket::DoWrite(request);
}

int CSoundForkSocket::DoFlush(bool final)
{
    return CDataForkSocket::DoFlush(final);
}

CCountedPtr<CSoundPushSocket>& CSoundForkSocket::GetSoundOutput(int index)
{
    // An output that is not such a converter fails the cast and yields the null member.
    auto* converter = dynamic_cast<CSoundConverterOutputSocket*>(Output(index).get());
    return converter ? converter->GetInner() : mNullSoundOutput;
}

bool CSoundForkSocket::AddSoundOutput(const CCountedPtr<CSoundPushSocket>& output)
{
    // The converter is only told the fork's sample type, so channel count and rate must already
    // match.
    if (!output || output->GetChannelCount() != GetChannelCount() || output->GetSampleRate() != GetSampleRate())
        return false;
    CCountedPtr<CSoundPushSocket> converter;
    if (CreateConverterOutputSocket(converter, output, GetSampleType()) != 0)
        return false;
    return AddOutput(CCountedPtr<CDataPushSocket>(converter.get())) == 0;
}
