/*
 * Chains two sockets: a raw socket that hosts the unit and a stabilizer that reads from it with a
 * pre-roll. Reads and frame counts go through the stabilizer, while parameter, name and upstream
 * calls go straight to the raw socket. The pre-roll is worked out once, at construction, from the
 * latency the unit reports.
 */
#include "portable-core/sockets/adapters/CAudioUnitEffectSocket.h"

#include <algorithm>

namespace {

Int64 PreRoll(const CCountedPtr<CSoundPullSocket>& input, const CAudioUnitRawSocket& raw, int multiplier,
              const Int64& minimum, const Int64& maximum)
{
    if (multiplier == 0)
        return 0;
    const int rate = input ? input->GetSampleRate() : raw.GetSampleRate();
    // At 44100 Hz a latency of 0.5 seconds is 22050 frames; a multiplier of 2 makes 44100, which a
    // maximum of 32768 cuts to 32768. The maximum is applied last, so it wins over a larger
    // minimum.
    const Int64 latency = static_cast<int>(rate * raw.GetLatency());
    return std::min(std::max(latency * multiplier, minimum), maximum);
}

} // namespace

CAudioUnitEffectSocket::CAudioUnitEffectSocket(const CCountedPtr<CSoundPullSocket>& input,
                                               const CSoundTraits& traits, AudioComponent component,
                                               int inputChannels, int preRollMultiplier, float factor,
                                               const Int64& minimumPreRoll, const Int64& maximumPreRoll,
                                               const Int64& sliceFrames)
    : CSoundPullSocket(traits)
{
    // The raw socket writes the granted slice back through the pointer, so it gets a local copy.
    // It has to exist before PreRoll can ask for its latency.
    Int64 slice = sliceFrames;
    mRaw = CCountedPtr<CAudioUnitRawSocket>(
        new CAudioUnitRawSocket(input, traits, component, inputChannels, &slice, factor));
    mStabilizer = CCountedPtr<CStabilizerSocket>(new CStabilizerSocket(
        mRaw, PreRoll(input, *mRaw, preRollMultiplier, minimumPreRoll, maximumPreRoll)));
}

CAudioUnitEffectSocket::~CAudioUnitEffectSocket()
{
    mStabilizer.reset();
    mRaw.reset();
}

bool CAudioUnitEffectSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream)
{
    // The stabilizer keeps reading from the same raw socket, and its pre-roll is not worked out
    // again.
    return mRaw->SetUpstream(upstream);
}

AudioComponent CAudioUnitEffectSocket::GetComponent() const
{
    return mRaw->GetComponent();
}

AudioUnit CAudioUnitEffectSocket::GetAudioUnit() const
{
    return mRaw->GetAudioUnit();
}

const char* CAudioUnitEffectSocket::GetName() const
{
    return mRaw->GetName();
}

const Int64& CAudioUnitEffectSocket::GetPreRoll() const
{
    return mStabilizer->GetPreRoll();
}

OSStatus CAudioUnitEffectSocket::GetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue* value) const
{
    return AudioUnitGetParameter(mRaw->GetAudioUnit(), id, scope, element, value);
}

OSStatus CAudioUnitEffectSocket::SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue value)
{
    return AudioUnitSetParameter(mRaw->GetAudioUnit(), id, scope, element, value, 0);
}

Int64 CAudioUnitEffectSocket::DoRead(const CSocketReadRequest& request)
{
    return mStabilizer->Read(request);
}

Int64 CAudioUnitEffectSocket::DoGetFrameCount() const
{
    return mStabilizer->GetFrameCount();
}
