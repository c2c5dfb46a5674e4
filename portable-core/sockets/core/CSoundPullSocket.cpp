#include "portable-core/sockets/core/CSoundPullSocket.h"

#include "portable-core/sockets/core/CDataPumpSocket.h"
#include "portable-core/sockets/core/CSocketRequest.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sockets/core/CSoundSocketFactory.h"
#include "portable-core/sockets/core/SoundFrameSize.h"
#include "portable-core/sound/CFrameOps.h"

CSoundPullSocket::CSoundPullSocket()
{
    mOpsInterchangeable = 1;
    mOps = CFrameOps::GetDefault();
}

CSoundPullSocket::CSoundPullSocket(const CSoundTraits& traits) : CSoundPullSocket()
{
    CSoundTraits::operator=(traits);
    mFrameSize = SoundFrameSize(mSampleType, mChannelCount);
}

CCountedPtr<CDataPumpSocket> CSoundPullSocket::CreatePump(const CCountedPtr<CDataPushSocket>& sink,
                                                          const Int64& blockSize, CDataSocket::Progress* progress,
                                                          bool zeroAfterWrite, const char* name)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreatePump(*this, sink, blockSize, progress, zeroAfterWrite, name);
    return CDataPullSocket::CreatePump(sink, blockSize, progress, zeroAfterWrite, name);
}

CCountedPtr<CDataPumpSocket> CSoundPullSocket::CreateSoundPump(const CCountedPtr<CSoundPushSocket>& sink,
                                                               const CResamplingQuality& quality,
                                                               const Int64& blockSize,
                                                               CDataSocket::Progress* progress, const char* name)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreateSoundPump(*this, sink, quality, blockSize, progress, name);
    return nullptr;
}

Int64 CSoundPullSocket::SoundPumpTo(const CCountedPtr<CSoundPushSocket>& sink, const CSocketRequest& request,
                                    const Int64& sinkPosition, const CResamplingQuality& quality,
                                    const Int64& blockSize, CDataSocket::Progress* progress, const char* name)
{
    CCountedPtr<CDataPumpSocket> pump = CreateSoundPump(sink, quality, blockSize, progress, name);
    if (!pump) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    return pump->Pump(request, sinkPosition);
}

CCountedPtr<CSoundPullSocket> CSoundPullSocket::CreateFormatAdapter(const CSoundTraits& target,
                                                                    const CResamplingQuality& quality,
                                                                    const Int64& step)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreateFormatAdapter(*this, target, quality, step);
    return nullptr;
}

CCountedPtr<CSoundPullSocket> CSoundPullSocket::CreateAdapter(const CSoundTraits& target,
                                                              const CResamplingQuality& quality, const Int64& step)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreateAdapter(*this, target, quality, step);
    return nullptr;
}

CCountedPtr<CSoundPullSocket> CSoundPullSocket::CreateChannelSelector(int channel, int unused, const Int64& step)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreateChannelSelector(*this, channel, unused, step);
    return nullptr;
}

CCountedPtr<CSoundPullSocket> CSoundPullSocket::CreateStereoSelector(const Int64& step)
{
    if (CSoundSocketFactory* factory = CSoundSocketFactory::Get())
        return factory->CreateStereoSelector(*this, step);
    return nullptr;
}

bool CSoundPullSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>&)
{
    return false;
}

void CSoundPullSocket::SetSampleType(const CSampleType& sampleType)
{
    CSoundTraits::SetSampleType(sampleType);
    mFrameSize = SoundFrameSize(mSampleType, mChannelCount);
}

void CSoundPullSocket::SetChannelCount(int channelCount)
{
    CSoundTraits::SetChannelCount(channelCount);
    mFrameSize = SoundFrameSize(mSampleType, mChannelCount);
}
