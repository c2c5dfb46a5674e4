/*
 * Lays out a buffer list and its sample memory in two byte vectors. Allocate fixes the layout and
 * capacity, then Prepare fills in the list for each use without allocating. The returned pointers
 * refer to this object's memory, and a later Allocate may invalidate them.
 */
#include "platform/audiotoolbox/AudioBufferListStorage.h"

#include "platform/audiotoolbox/AudioSampleAccess.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

void AudioBufferListStorage::Allocate(const AudioStreamBasicDescription& format, std::uint32_t capacityFrames)
{
  const bool planar = AudioSampleAccessIsPlanar(format);
  mBufferCount = planar ? format.mChannelsPerFrame : 1;
  mChannelsPerBuffer = planar ? 1 : format.mChannelsPerFrame;
  mBytesPerFrame = format.mBytesPerFrame;
  mCapacityFrames = capacityFrames;
  const std::size_t listSize =
      offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * std::max<std::uint32_t>(1, mBufferCount);
  mListBytes.assign(listSize, 0);
  // For two planar channels of 4 bytes per frame and 512 frames this is 2 * 4 * 512 = 4096 bytes.
  mData.assign(static_cast<std::size_t>(mBufferCount) * mBytesPerFrame * capacityFrames, 0);
}

AudioBufferList* AudioBufferListStorage::Prepare(std::uint32_t frames, bool zero)
{
  if (mListBytes.empty())
    return nullptr;
  frames = std::min(frames, mCapacityFrames);
  auto* list = reinterpret_cast<AudioBufferList*>(mListBytes.data());
  list->mNumberBuffers = mBufferCount;
  // Spacing follows the capacity, not frames, so each buffer keeps its address between calls; in
  // that example the second starts at byte 2048.
  const std::size_t stride = static_cast<std::size_t>(mBytesPerFrame) * mCapacityFrames;
  for (std::uint32_t i = 0; i < mBufferCount; ++i) {
    AudioBuffer& buffer = list->mBuffers[i];
    buffer.mNumberChannels = mChannelsPerBuffer;
    buffer.mDataByteSize = frames * mBytesPerFrame;
    buffer.mData = mData.data() + stride * i;
    if (zero)
      std::memset(buffer.mData, 0, buffer.mDataByteSize);
  }
  return list;
}
