#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CAudioUnitRawSocket.h"
#include "portable-core/sockets/adapters/CStabilizerSocket.h"

// An effect AudioUnit in a sound chain: the unit's raw socket read through a
// stabilizer whose pre-roll covers the unit's latency, so that after every
// jump of the read position the unit has settled. Gives access to the
// unit's component, instance, name and parameters.
class CAudioUnitEffectSocket : public CSoundPullSocket {
public:
    // Pre-roll: 0 for a multiplier of 0, else the latency in input frames
    // times the multiplier, raised to the minimum, then lowered to the
    // maximum. Throws what the raw socket throws.
    CAudioUnitEffectSocket(const CCountedPtr<CSoundPullSocket>& input, const CSoundTraits& traits,
                           AudioComponent component, int inputChannels, int preRollMultiplier, float factor,
                           const Int64& minimumPreRoll, const Int64& maximumPreRoll, const Int64& sliceFrames);
    ~CAudioUnitEffectSocket() override;

    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override;

    AudioComponent GetComponent() const;
    AudioUnit GetAudioUnit() const;
    const char* GetName() const;
    const Int64& GetPreRoll() const;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue* value) const;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value);

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CAudioUnitRawSocket> mRaw;
    CCountedPtr<CStabilizerSocket> mStabilizer;
};
