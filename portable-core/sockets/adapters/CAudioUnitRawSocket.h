#pragma once

#include <atomic>
#include <vector>

#include "platform/audiotoolbox/AudioUnit.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/adapters/CSoundChannelDeinterleaver.h"
#include "portable-core/sockets/adapters/CSoundChannelInterleaver.h"
#include "portable-core/sockets/core/CSidebandList.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Hosts one AudioUnit in a sound chain. The unit pulls its input (adapted to
// float at the socket's rate) through its render callback; a socket with
// output channels renders the unit slice by slice when read, one with none
// wraps an output unit that runs from construction and pulls on its device
// thread. Positions convert between the unit's sample times and the stream,
// optionally at a fixed time-stretch factor.
class CAudioUnitRawSocket : public CSoundPullSocket {
public:
    // sliceFrames: in the slice wanted, out the slice granted. Throws the
    // platform's status for a failing call, the int -10868 for channel
    // counts the unit does not take, kSocketParameterError for output
    // traits that are not float.
    CAudioUnitRawSocket(const CCountedPtr<CSoundPullSocket>& input, const CSoundTraits& outputTraits,
                        AudioComponent component, int inputChannels, Int64* sliceFrames, float factor);
    ~CAudioUnitRawSocket() override;

    // Refused while the unit takes input and the new socket is null, when
    // the unit was built without input, and while an output unit runs.
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override;

    OSStatus DoCallback(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, unsigned bus,
                        unsigned frames, AudioBufferList* data);

    AudioComponent GetComponent() const { return mComponent; }
    AudioUnit GetAudioUnit() const { return mUnit; }
    const char* GetName() const { return mName; }
    double GetLatency() const { return mLatency; }
    Int64 GetSliceFrames() const { return mPlanes.mCount; }
    // Whether a callback in this process has reported the start of a flow.
    static bool HasFlowStarted();

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    // kSequential without an input.
    Int64 DoGetFrameCount() const override;

private:
    static OSStatus RenderCallback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                   UInt32 bus, UInt32 frames, AudioBufferList* data);
    void Construct(const CCountedPtr<CSoundPullSocket>& input, int inputChannels, Int64* sliceFrames);
    int NegotiateInputChannels(int wanted) const;
    CCountedPtr<CSoundPullSocket> Adapt(const CCountedPtr<CSoundPullSocket>& input, int channels) const;

    CCountedPtr<CSoundPullSocket> mInput;
    CCountedPtr<CSoundChannelDeinterleaver> mDeinterleaver;
    CCountedPtr<CSoundChannelInterleaver> mInterleaver;
    AudioComponent mComponent = nullptr;
    AudioUnit mUnit = nullptr;
    double mLatency = 0.0;
    Int64 mBase = 0;
    Int64 mInputOffset = 0;
    Int64 mRendered = 0;
    Int64 mNextSampleTime = 0;
    float mFactor = 1.0f;
    CFrameBlock mPlanes;
    CSidebandList mPending;
    char mName[255] = {};
    // Room for a buffer list of one mono buffer per output channel.
    std::vector<unsigned char> mListStorage;
    std::atomic<bool> mOutputRunning{false};
};
