#pragma once

#include "platform/audiotoolbox/AudioBufferListStorage.h"
#include "platform/audiotoolbox/AudioUnitObject.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The format converter: a render asks its render callback for input in the
// input format and delivers the output format, changing sample type and
// layout, the channel count (one channel is copied to all, all are averaged
// into one, otherwise channels keep their place and extra ones are silent)
// and the rate, by linear interpolation between neighbouring input frames.
// A render may ask for at most the maximum frames per slice.
class AudioUnitFormatConverter : public AudioUnitObject {
public:
  AudioUnitFormatConverter();

  // The maximum frames per slice may change while initialised: the rendering
  // state is made again for it.
  OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                       UInt32 size) override;
  OSStatus Render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                  AudioBufferList* data) override;

protected:
  OSStatus DoInitialize() override;
  void DoUninitialize() override;

private:
  // Sizes the rendering state for the formats and slice size; under both
  // mutexes.
  OSStatus PrepareRenderingLocked();
  // Appends got frames of the input list to the held frames, mapped to the
  // output channels.
  void Append(const AudioBufferList& list, const AudioStreamBasicDescription& input, std::uint32_t got,
              std::uint32_t outputChannels);

  // Guards the rendering state; taken after the unit's mutex, never inside
  // the render callback's locks in the other order.
  std::mutex mRenderMutex;
  AudioBufferListStorage mInputStorage;
  // Input frames not yet used up, in the output channel count, as floats.
  std::vector<float> mHeld;
  std::uint32_t mHeldFrames = 0;
  // Position of the next output frame past the first held frame, in
  // 1/outputRate input frames.
  std::uint64_t mPosition = 0;
  std::uint64_t mInputRate = 0;
  std::uint64_t mOutputRate = 0;
  std::uint32_t mInputCapacity = 0;
};
