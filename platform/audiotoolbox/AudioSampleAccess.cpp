/*
 * Turns one sample, named by frame and channel, into a float or back, for the PCM layouts that
 * AudioSampleAccessIsSupported accepts. Read and Write both go through SampleAddress, which finds
 * the byte position and checks it against the buffer's size. Outside the list a read gives silence
 * and a write does nothing, so neither reports an error. The format is not validated again per
 * sample, so callers check it once beforehand.
 */
#include "platform/audiotoolbox/AudioSampleAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool AudioSampleAccessIsPlanar(const AudioStreamBasicDescription& format)
{
  return (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
}

std::uint32_t AudioSampleAccessSampleBytes(const AudioStreamBasicDescription& format)
{
  return format.mBitsPerChannel / 8;
}

bool AudioSampleAccessIsSupported(const AudioStreamBasicDescription& format)
{
  // The negated comparison also refuses a NaN rate, which a test for mSampleRate <= 0 would let
  // through.
  if (format.mFormatID != kAudioFormatLinearPCM || format.mChannelsPerFrame == 0 || !(format.mSampleRate > 0) ||
      !std::isfinite(format.mSampleRate) || format.mFramesPerPacket != 1 ||
      (format.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0)
    return false;
  const bool isFloat = (format.mFormatFlags & kAudioFormatFlagIsFloat) != 0;
  const bool isInteger = (format.mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0;
  // Both flags set or both clear leaves the sample type undecided, so either case is refused.
  if (isFloat == isInteger)
    return false;
  if (isFloat ? format.mBitsPerChannel != 32 : (format.mBitsPerChannel != 16 && format.mBitsPerChannel != 32))
    return false;
  // The product is taken in 64 bits so that a huge channel count cannot wrap round to a matching
  // size. 16-bit stereo needs 4 bytes per frame interleaved, but 2 when planar, where each buffer
  // holds one channel.
  const std::uint64_t sampleBytes = format.mBitsPerChannel / 8;
  const std::uint64_t frameBytes =
      AudioSampleAccessIsPlanar(format) ? sampleBytes : sampleBytes * format.mChannelsPerFrame;
  return format.mBytesPerFrame == frameBytes && format.mBytesPerPacket == frameBytes;
}

namespace {

// The address of one sample; null outside the list.
std::uint8_t* SampleAddress(const AudioBufferList& list, const AudioStreamBasicDescription& format,
                            std::uint32_t frame, std::uint32_t channel)
{
  const std::uint32_t sampleBytes = AudioSampleAccessSampleBytes(format);
  const bool planar = AudioSampleAccessIsPlanar(format);
  const std::uint32_t bufferIndex = planar ? channel : 0;
  if (bufferIndex >= list.mNumberBuffers || channel >= format.mChannelsPerFrame)
    return nullptr;
  const AudioBuffer& buffer = list.mBuffers[bufferIndex];
  // For interleaved 16-bit stereo, frame 3 of channel 1 lies at 3 * 4 + 1 * 2 = 14. Planar data
  // has a buffer per channel, so the channel adds nothing to the offset.
  const std::uint64_t offset = static_cast<std::uint64_t>(frame) * format.mBytesPerFrame +
                               (planar ? 0 : static_cast<std::uint64_t>(channel) * sampleBytes);
  // The whole sample has to fit, not just its first byte: offset 14 with 2 bytes needs a buffer of
  // at least 16.
  if (!buffer.mData || offset + sampleBytes > buffer.mDataByteSize)
    return nullptr;
  return static_cast<std::uint8_t*>(buffer.mData) + offset;
}

} // namespace

std::uint32_t AudioSampleAccessFrameCount(const AudioBufferList& list, const AudioStreamBasicDescription& format)
{
  const std::uint32_t wanted = AudioSampleAccessIsPlanar(format) ? format.mChannelsPerFrame : 1;
  if (list.mNumberBuffers < wanted || format.mBytesPerFrame == 0)
    return 0;
  std::uint32_t frames = UINT32_MAX;
  // The division drops an incomplete last frame: 4100 bytes at 8 bytes per frame count as 512
  // frames.
  for (std::uint32_t i = 0; i < wanted; ++i)
    frames = std::min(frames, list.mBuffers[i].mDataByteSize / format.mBytesPerFrame);
  return frames;
}

float AudioSampleAccessRead(const AudioBufferList& list, const AudioStreamBasicDescription& format,
                            std::uint32_t frame, std::uint32_t channel)
{
  const std::uint8_t* address = SampleAddress(list, format, frame, channel);
  if (!address)
    return 0.0f;
  if (format.mFormatFlags & kAudioFormatFlagIsFloat) {
    float value;
    // Copied bytewise because a buffer's address need not be aligned for the sample type.
    std::memcpy(&value, address, sizeof(value));
    return value;
  }
  if (format.mBitsPerChannel == 16) {
    std::int16_t value;
    std::memcpy(&value, address, sizeof(value));
    // Dividing by 32768 maps -32768 to exactly -1.0 and 16384 to 0.5, while the largest value,
    // 32767, stays just below 1.0.
    return static_cast<float>(value) / 32768.0f;
  }
  std::int32_t value;
  std::memcpy(&value, address, sizeof(value));
  // Divided as double, since a float cannot hold every 32-bit integer; rounding happens once, on
  // the way out.
  return static_cast<float>(static_cast<double>(value) / 2147483648.0);
}

void AudioSampleAccessWrite(AudioBufferList& list, const AudioStreamBasicDescription& format, std::uint32_t frame,
                            std::uint32_t channel, float value)
{
  std::uint8_t* address = SampleAddress(list, format, frame, channel);
  if (!address)
    return;
  // Float samples are stored as they come, so values beyond -1.0 to 1.0 survive; only the integer
  // formats below clamp.
  if (format.mFormatFlags & kAudioFormatFlagIsFloat) {
    std::memcpy(address, &value, sizeof(value));
    return;
  }
  const double clamped = std::clamp(static_cast<double>(value), -1.0, 1.0);
  if (format.mBitsPerChannel == 16) {
    // The second clamp is needed at full scale: 1.0 gives 32768, one more than fits, and becomes
    // 32767. 0.5 gives 16384, which reads back as 0.5.
    const auto sample = static_cast<std::int16_t>(std::clamp(std::lround(clamped * 32768.0), -32768L, 32767L));
    std::memcpy(address, &sample, sizeof(sample));
    return;
  }
  // long long holds 2147483648, the result for 1.0, even where long has 32 bits; the clamp then
  // brings it down to INT32_MAX.
  const auto sample =
      static_cast<std::int32_t>(std::clamp<long long>(std::llround(clamped * 2147483648.0), INT32_MIN, INT32_MAX));
  std::memcpy(address, &sample, sizeof(sample));
}

// Flags and rate are compared exactly, so two formats that describe the same layout with different
// flags count as different.
bool AudioSampleAccessEqualFormats(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b)
{
  return a.mSampleRate == b.mSampleRate && a.mFormatID == b.mFormatID && a.mFormatFlags == b.mFormatFlags &&
         a.mBytesPerPacket == b.mBytesPerPacket && a.mFramesPerPacket == b.mFramesPerPacket &&
         a.mBytesPerFrame == b.mBytesPerFrame && a.mChannelsPerFrame == b.mChannelsPerFrame &&
         a.mBitsPerChannel == b.mBitsPerChannel;
}
