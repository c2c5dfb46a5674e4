/*
 * Builds a chain over the source and forwards reads and the frame count to its last link.
 * SetUpstreamWithSpeed picks the links: the source, the time-pitch effect around it when that can
 * be set up, and an adapter on top when the sample type differs from this socket's. mSource holds
 * the last link and mSpeed the factor really applied, which a later SetUpstream uses again.
 */
#include "portable-core/sockets/adapters/CTimeShifterPullSocket.h"

#include "platform/audiotoolbox/AudioComponent.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/adapters/CAudioUnitEffectSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

CTimeShifterPullSocket::CTimeShifterPullSocket(const CSoundTraits& traits,
                                               const CCountedPtr<CSoundPullSocket>& source, double speed)
    : CSoundPullSocket(traits), mSpeed(speed)
{
    // Skipped for a null source because the call would set mSpeed to 1; this way the requested
    // speed is kept for a later SetUpstream.
    if (source)
        SetUpstreamWithSpeed(source, speed);
}

CTimeShifterPullSocket::~CTimeShifterPullSocket()
{
    mSource.reset();
}

bool CTimeShifterPullSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& source)
{
    SetUpstreamWithSpeed(source, mSpeed);
    return true;
}

void CTimeShifterPullSocket::SetUpstreamWithSpeed(const CCountedPtr<CSoundPullSocket>& source, double speed)
{
    CCountedPtr<CSoundPullSocket> s = source;
    double effective = 1.0;
    if (s && !(speed == 1.0)) {
        const AudioComponentDescription wanted{kAudioUnitType_FormatConverter, kAudioUnitSubType_TimePitch,
                                               kAudioUnitManufacturer_Apple, 0, 0};
        if (AudioComponent component = AudioComponentFindNext(nullptr, &wanted)) {
            try {
                // The unit renders float only: built in this socket's format
                // it would refuse every other one and never stretch. The
                // adapter below brings its float to this socket's format.
                CCountedPtr<CAudioUnitEffectSocket> effect(new CAudioUnitEffectSocket(
                    s, CSoundTraits(6, s->GetChannelCount(), s->GetSampleRate()), component, 0, 2,
                    static_cast<float>(speed), 128, 2048, 4096));
                // The unit takes a rate, the inverse of the stretch: a factor of 2 is passed as
                // 0.5. On a non-zero status s still points at the plain source and effective stays
                // 1.
                if (AudioUnitSetParameter(effect->GetAudioUnit(), 0, kAudioUnitScope_Global, 0,
                                          static_cast<float>(1.0 / speed), 0) == 0) {
                    s = effect;
                    effective = speed;
                }
            } catch (...) {
                // Plays unstretched.
            }
        }
    }
    if (s && s->GetSampleType() != GetSampleType())
        s = s->CreateAdapter(*this, CResamplingQuality{}, 4096);
    mSource = s;
    mSpeed = effective;
}

Int64 CTimeShifterPullSocket::DoRead(const CSocketReadRequest& request)
{
    if (!mSource) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    return mSource->Read(request);
}

Int64 CTimeShifterPullSocket::DoGetFrameCount() const
{
    // kSequential stands for an unknown length here.
    return mSource ? mSource->GetFrameCount() : kSequential;
}
