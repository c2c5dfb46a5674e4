/*
 * Translates between this sound description and Core Audio's AudioStreamBasicDescription. Both
 * directions handle linear PCM only and express the sample format as a container size, a
 * significant bit count and flags. The way back goes through CSampleType::FindByLayout, so
 * one-byte swapped ids return as their plain twins: 13 comes back as 1.
 */
#include "portable-core/sound/CSoundTraits.h"

namespace {

bool IsBigEndianId(unsigned id) {
  return (id >= 14 && id <= 19) || (id >= 21 && id <= 24) || id == 26;
}

bool IsUnsignedId(unsigned id) { return (id >= 8 && id <= 12) || (id >= 20 && id <= 24); }

}  // namespace

AudioStreamBasicDescription CSoundTraits::ToAudioStreamBasicDescription(bool interleaved) const {
  // A negative id becomes a large unsigned value and fails the range test below, which leaves the
  // signed packed flags and a container of 0 bits.
  const unsigned id = static_cast<unsigned>(mSampleType.GetID());
  std::uint32_t containerBits = 0;
  AudioFormatFlags flags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
  if (id >= 1 && id <= 26) {
    containerBits = 8u * static_cast<std::uint32_t>(mSampleType.GetBytesPerSample());
    const std::uint32_t significantBits = static_cast<std::uint32_t>(mSampleType.GetSignificantBits());
    if (significantBits == containerBits) {
      flags = kAudioFormatFlagIsPacked;
    } else {
      // Id 4 has 24 significant bits in a 32-bit container, so 24 goes into the fraction field and
      // the packed flag stays off. The constructor reads the field back under the same condition.
      flags = significantBits << kLinearPCMFormatFlagsSampleFractionShift;
    }
    if (IsBigEndianId(id)) flags |= kAudioFormatFlagIsBigEndian;
    if (mSampleType.IsFloat()) {
      flags |= kAudioFormatFlagIsFloat;
    } else if (!IsUnsignedId(id)) {
      flags |= kAudioFormatFlagIsSignedInteger;
    }
  }
  if (!interleaved) flags |= kAudioFormatFlagIsNonInterleaved;

  AudioStreamBasicDescription description{};
  description.mSampleRate = static_cast<double>(mSampleRate);
  description.mFormatID = kAudioFormatLinearPCM;
  description.mFormatFlags = flags;
  description.mBitsPerChannel = containerBits;
  description.mChannelsPerFrame = static_cast<std::uint32_t>(mChannelCount);
  description.mFramesPerPacket = 1;
  // Non-interleaved channels sit in separate buffers, so a frame counts one channel: 16-bit stereo
  // takes 4 bytes interleaved and 2 otherwise.
  description.mBytesPerFrame =
      (containerBits / 8) * (interleaved ? static_cast<std::uint32_t>(mChannelCount) : 1u);
  description.mBytesPerPacket = description.mBytesPerFrame;
  description.mReserved = 0;
  return description;
}

CSoundTraits::CSoundTraits(const AudioStreamBasicDescription& description)
    : mChannelCount(static_cast<int>(description.mChannelsPerFrame)) {
  // A rate outside the 32-bit range or not a number is taken as 0.
  const double rate = description.mSampleRate;
  // The cast truncates toward zero, so 2147483647.9 still fits, and NaN fails both comparisons.
  if (rate > -2147483649.0 && rate < 2147483648.0) mSampleRate = static_cast<int>(rate);

  // Other formats keep their channel count and rate, with sample type 0.
  if (description.mFormatID != kAudioFormatLinearPCM) return;
  const AudioFormatFlags flags = description.mFormatFlags;
  const int byteOrder = (flags & kAudioFormatFlagIsBigEndian) ? 2 : 1;

  std::uint32_t containerBits = description.mBitsPerChannel;
  if (containerBits == 0 && description.mChannelsPerFrame != 0) {
    // An interleaved stereo frame of 8 bytes gives (8 / 2) * 8 = 32 bits.
    containerBits = (description.mBytesPerFrame / description.mChannelsPerFrame) * 8;
  }
  std::uint32_t significantBits = containerBits;
  if (!(flags & kAudioFormatFlagIsPacked)) {
    const std::uint32_t fraction =
        (flags & kLinearPCMFormatFlagsSampleFractionMask) >> kLinearPCMFormatFlagsSampleFractionShift;
    if (fraction != 0) significantBits = fraction;
  }
  const bool isFloat = (flags & kAudioFormatFlagIsFloat) != 0;
  // The float flag takes precedence: a float format is never looked up as unsigned, even without
  // the signed flag.
  const bool isUnsigned = !isFloat && !(flags & kAudioFormatFlagIsSignedInteger);
  mSampleType = CSampleType::FindByLayout(static_cast<int>(containerBits), isFloat, byteOrder,
                                          isUnsigned, static_cast<int>(significantBits));
}
