/*
 * Keeps a push socket's frame size in step with its sample traits and passes adapter requests on
 * to the installed factory. Both setters update the traits base first and then recompute the size
 * from format and channel count together, so changing either one alone leaves no stale size. The
 * adapter calls fetch the factory pointer once per call and hand over this socket by reference as
 * the sink.
 */
#include "portable-core/sockets/core/CSoundPushSocket.h"

#include "portable-core/sockets/core/CSoundSocketFactory.h"
#include "portable-core/sockets/core/SoundFrameSize.h"
#include "portable-core/sound/CFrameOps.h"

CSoundPushSocket::CSoundPushSocket()
{
    mOpsInterchangeable = 1;
    mOps = CFrameOps::GetDefault();
}

CSoundPushSocket::CSoundPushSocket(const CSoundTraits& traits) : CSoundPushSocket()
{
    // The size comes after this assignment because it is computed from the format and channel
    // count just copied in.
    CSoundTraits::operator=(traits);
    mFrameSize = SoundFrameSize(mSampleType, mChannelCount);
}

bool CSoundPushSocket::SetDownstream(const CCountedPtr<CSoundPushSocket>&)
{
    return false;
}

CCountedPtr<CSoundPushSocket> CSoundPushSocket::CreateFormatAdapter(const CSoundTraits& source,
                                                                    const CResamplingQuality& quality,
                                                                    const Int64& step)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreateFormatAdapter(*this, source, quality, step);
    return nullptr;
}

CCountedPtr<CSoundPushSocket> CSoundPushSocket::CreateAdapter(const CSoundTraits& source,
                                                              const CResamplingQuality& quality, const Int64& step)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreateAdapter(*this, source, quality, step);
    return nullptr;
}

void CSoundPushSocket::SetSampleType(const CSampleType& sampleType)
{
    CSoundTraits::SetSampleType(sampleType);
    mFrameSize = SoundFrameSize(mSampleType, mChannelCount);
}

void CSoundPushSocket::SetChannelCount(int channelCount)
{
    CSoundTraits::SetChannelCount(channelCount);
    mFrameSize = SoundFrameSize(mSampleType, mChannelCount);
}
