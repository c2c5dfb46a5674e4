#pragma once

#include "platform/audiotoolbox/AudioBufferListStorage.h"
#include "platform/audiotoolbox/AudioUnitObject.h"

#include <atomic>
#include <vector>

// A test effect unit: each output channel c is input channel c modulo the
// input channels, times the gain parameter (id 0, global scope). It pulls
// its input through the render callback synchronously inside Render, at the
// sample time it is rendered at. Its channel pairs, latency and largest slice
// are chosen when it is registered; it counts resets and renders. Both
// formats must be float and not interleaved.
class AudioUnitGainEffect : public AudioUnitObject {
public:
  struct Settings {
    // Answered for kAudioUnitProperty_SupportedNumChannels; empty: the
    // property cannot be read.
    std::vector<AUChannelInfo> channelPairs;
    double latencySeconds = 0.0;
    UInt32 maximumFramesPerSlice = 4096;
    float gain = 1.0f;
  };

  AudioUnitGainEffect(OSType subType, const Settings& settings);

  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                       UInt32* size) override;
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value) override;
  OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue* value) override;
  OSStatus Render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                  AudioBufferList* data) override;
  OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;

  int GetResetCount() const { return mResets.load(); }
  int GetRenderCount() const { return mRenders.load(); }

protected:
  OSStatus DoInitialize() override;

private:
  const std::vector<AUChannelInfo> mChannelPairs;
  const double mLatencySeconds;
  std::atomic<float> mGain;
  std::atomic<int> mResets{0};
  std::atomic<int> mRenders{0};
  AudioBufferListStorage mInputStorage;
};
