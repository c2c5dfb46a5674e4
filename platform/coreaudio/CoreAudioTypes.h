#pragma once

// The linear-PCM stream description through which sound streams are described
// to the audio device layer, with the format flags the sound library reads and
// writes.

#include <cstdint>

using AudioFormatID = std::uint32_t;
using AudioFormatFlags = std::uint32_t;

struct AudioStreamBasicDescription {
  double mSampleRate;
  AudioFormatID mFormatID;
  AudioFormatFlags mFormatFlags;
  std::uint32_t mBytesPerPacket;
  std::uint32_t mFramesPerPacket;
  std::uint32_t mBytesPerFrame;
  std::uint32_t mChannelsPerFrame;
  std::uint32_t mBitsPerChannel;
  std::uint32_t mReserved;
};

// The four characters "lpcm".
constexpr AudioFormatID kAudioFormatLinearPCM = 0x6C70636D;

constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1u << 0;
constexpr AudioFormatFlags kAudioFormatFlagIsBigEndian = 1u << 1;
constexpr AudioFormatFlags kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 1u << 3;
constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 1u << 5;

// Significant bits of a sample that does not fill its container.
constexpr AudioFormatFlags kLinearPCMFormatFlagsSampleFractionShift = 7;
constexpr AudioFormatFlags kLinearPCMFormatFlagsSampleFractionMask = 0x1F80;

// One buffer of an audio buffer list.
struct AudioBuffer {
  std::uint32_t mNumberChannels;
  std::uint32_t mDataByteSize;
  void* mData;
};

// A count of buffers followed by that many entries; lists with more than one
// entry are allocated with room for them past the end of the structure.
struct AudioBufferList {
  std::uint32_t mNumberBuffers;
  AudioBuffer mBuffers[1];
};
