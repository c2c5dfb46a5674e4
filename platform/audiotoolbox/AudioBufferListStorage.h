#pragma once

#include "platform/coreaudio/CoreAudioTypes.h"

#include <cstdint>
#include <vector>

// A buffer list with memory of its own, laid out for a format: one buffer
// per channel when the format is not interleaved, else one buffer.
class AudioBufferListStorage {
public:
  AudioBufferListStorage() = default;
  // Room for capacityFrames frames; the buffers' sizes are set by Prepare.
  void Allocate(const AudioStreamBasicDescription& format, std::uint32_t capacityFrames);
  // Sets each buffer's size to frames (at most the capacity) and returns the
  // list; zeroes the bytes when asked.
  AudioBufferList* Prepare(std::uint32_t frames, bool zero);
  std::uint32_t GetCapacityFrames() const { return mCapacityFrames; }

private:
  std::vector<std::uint8_t> mListBytes;
  std::vector<std::uint8_t> mData;
  std::uint32_t mCapacityFrames = 0;
  std::uint32_t mBytesPerFrame = 0;
  std::uint32_t mBufferCount = 0;
  std::uint32_t mChannelsPerBuffer = 0;
};
