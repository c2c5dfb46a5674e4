/*
 * Converts sample type, channel count and rate to Core Audio stream descriptions and back. The
 * expected flags are plain sums of the kAudioFormatFlag bits: float 1, big-endian 2, signed 4,
 * packed 8, non-interleaved 32. Non-interleaved descriptions count one channel per frame, since
 * each channel has its own buffer. Descriptions that fit no known layout read back as type 0.
 */
#include "portable-core/sound/CSoundTraits.h"

#include <gtest/gtest.h>

namespace {

TEST(CSoundTraits, DescriptionOfStereo16Bit) {
  CSoundTraits traits(2, 2, 48000);
  AudioStreamBasicDescription d = traits.ToAudioStreamBasicDescription(true);
  EXPECT_EQ(d.mSampleRate, 48000.0);
  EXPECT_EQ(d.mFormatID, kAudioFormatLinearPCM);
  // Signed 4 + packed 8 = 12; the non-interleaved form below adds 32 and gives 44, with 2 bytes
  // per frame instead of 4.
  EXPECT_EQ(d.mFormatFlags, 12u);
  EXPECT_EQ(d.mBytesPerFrame, 4u);
  EXPECT_EQ(d.mBytesPerPacket, 4u);
  EXPECT_EQ(d.mFramesPerPacket, 1u);
  EXPECT_EQ(d.mChannelsPerFrame, 2u);
  EXPECT_EQ(d.mBitsPerChannel, 16u);
  EXPECT_EQ(d.mReserved, 0u);

  d = traits.ToAudioStreamBasicDescription(false);
  EXPECT_EQ(d.mFormatFlags, 44u);
  EXPECT_EQ(d.mBytesPerFrame, 2u);
  EXPECT_EQ(d.mBytesPerPacket, 2u);
}

TEST(CSoundTraits, FlagsOfEveryId) {
  struct Case {
    int id;
    unsigned flags;
    unsigned bits;
  };
  // 24 bits in a 32-bit container are not packed; the flags carry the fraction bits from bit 7 up
  // instead: 24 * 128 = 3072, plus 4 when signed = 3076. For 25 bits it is 3200 + 4 = 3204. Ids
  // outside 1..26 get 12 with 0 bits, so their frame sizes come out as 0.
  const Case cases[] = {
      {1, 12, 8},     {2, 12, 16},    {3, 12, 24},    {5, 12, 32},    {13, 12, 8},
      {8, 8, 8},      {9, 8, 16},     {10, 8, 24},    {12, 8, 32},    {20, 8, 8},
      {14, 14, 16},   {15, 14, 24},   {17, 14, 32},   {21, 10, 16},   {22, 10, 24},
      {24, 10, 32},   {6, 9, 32},     {7, 9, 64},     {18, 11, 32},   {19, 11, 64},
      {4, 3076, 32},  {11, 3072, 32}, {16, 3078, 32}, {23, 3074, 32}, {25, 3204, 32},
      {26, 3206, 32}, {0, 12, 0},     {27, 12, 0},    {99, 12, 0},    {-1, 12, 0},
  };
  for (const Case& c : cases) {
    CSoundTraits traits(c.id, 2, 44100);
    AudioStreamBasicDescription interleaved = traits.ToAudioStreamBasicDescription(true);
    AudioStreamBasicDescription planar = traits.ToAudioStreamBasicDescription(false);
    EXPECT_EQ(interleaved.mFormatFlags, c.flags) << c.id;
    EXPECT_EQ(planar.mFormatFlags, c.flags + 32) << c.id;
    EXPECT_EQ(interleaved.mBitsPerChannel, c.bits) << c.id;
    EXPECT_EQ(interleaved.mBytesPerFrame, c.bits / 8 * 2) << c.id;
    EXPECT_EQ(planar.mBytesPerFrame, c.bits / 8) << c.id;
  }
}

TEST(CSoundTraits, AudioUnitFloatDescription) {
  AudioStreamBasicDescription d = CSoundTraits(6, 2, 48000).ToAudioStreamBasicDescription(false);
  EXPECT_EQ(d.mFormatFlags, 41u);
  EXPECT_EQ(d.mBitsPerChannel, 32u);
  EXPECT_EQ(d.mBytesPerFrame, 4u);
}

TEST(CSoundTraits, DescriptionsReadBackAsTheirIds) {
  for (int id = 1; id <= 26; ++id) {
    for (bool interleaved : {true, false}) {
      CSoundTraits traits(id, 3, 96000);
      CSoundTraits back(traits.ToAudioStreamBasicDescription(interleaved));
      // Ids 13 and 20 describe themselves exactly like 1 and 8, so they cannot be told apart on
      // the way back.
      int expected = id == 13 ? 1 : id == 20 ? 8 : id;
      EXPECT_EQ(back.GetSampleType().GetID(), expected) << id;
      EXPECT_EQ(back.GetChannelCount(), 3);
      EXPECT_EQ(back.GetSampleRate(), 96000);
    }
  }
}

TEST(CSoundTraits, ReadingDescriptions) {
  AudioStreamBasicDescription d{};
  d.mFormatID = kAudioFormatLinearPCM;
  d.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
  d.mBitsPerChannel = 32;
  d.mChannelsPerFrame = 2;
  d.mBytesPerFrame = 8;
  // The fraction is cut off, not rounded: the rate reads back as 44100.
  d.mSampleRate = 44100.9;
  CSoundTraits floatTraits(d);
  EXPECT_EQ(floatTraits.GetSampleType().GetID(), 6);
  EXPECT_EQ(floatTraits.GetSampleRate(), 44100);

  // With both flags set, float wins over signed integer.
  d.mFormatFlags |= kAudioFormatFlagIsSignedInteger;
  EXPECT_EQ(CSoundTraits(d).GetSampleType().GetID(), 6);

  // Container bits derived from the frame size when the bit count is missing.
  d.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
  d.mBitsPerChannel = 0;
  // 4 bytes per frame over 2 channels leave 16 bits per sample, which is id 2.
  d.mBytesPerFrame = 4;
  EXPECT_EQ(CSoundTraits(d).GetSampleType().GetID(), 2);

  // Not linear PCM: no sample type, channels and rate kept.
  d.mFormatID = 0x61616320;
  CSoundTraits other(d);
  EXPECT_EQ(other.GetSampleType().GetID(), 0);
  EXPECT_EQ(other.GetChannelCount(), 2);
  EXPECT_EQ(other.GetSampleRate(), 44100);
}

TEST(CSoundTraits, DegenerateDescriptionsGiveNoType) {
  AudioStreamBasicDescription d{};
  d.mFormatID = kAudioFormatLinearPCM;
  d.mFormatFlags = kAudioFormatFlagIsSignedInteger;
  // Too large for an integer rate, so 0 is expected; the zero channel count likewise leaves
  // nothing to divide the frame size by.
  d.mSampleRate = 1e300;
  CSoundTraits traits(d);
  EXPECT_EQ(traits.GetSampleType().GetID(), 0);
  EXPECT_EQ(traits.GetChannelCount(), 0);
  EXPECT_EQ(traits.GetSampleRate(), 0);
}

}  // namespace
