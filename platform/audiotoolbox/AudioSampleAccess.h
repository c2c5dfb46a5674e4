#pragma once

// Reading and writing single linear-PCM samples in buffer lists, as floats
// from -1.0 to 1.0, for the formats the units take: 32-bit float and 16- or
// 32-bit signed integer, packed, interleaved or not, native byte order.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <cstdint>

// True for a format the units take: linear PCM, at least one channel, a
// positive rate, one frame per packet and a sample size and byte counts that
// agree with the flags.
bool AudioSampleAccessIsSupported(const AudioStreamBasicDescription& format);
bool AudioSampleAccessIsPlanar(const AudioStreamBasicDescription& format);
// Bytes of one sample of one channel.
std::uint32_t AudioSampleAccessSampleBytes(const AudioStreamBasicDescription& format);
// Frames each buffer of the list holds, the smallest of them; 0 when the
// list does not match the format's layout.
std::uint32_t AudioSampleAccessFrameCount(const AudioBufferList& list, const AudioStreamBasicDescription& format);
float AudioSampleAccessRead(const AudioBufferList& list, const AudioStreamBasicDescription& format,
                            std::uint32_t frame, std::uint32_t channel);
// Clamps to the integer range.
void AudioSampleAccessWrite(AudioBufferList& list, const AudioStreamBasicDescription& format, std::uint32_t frame,
                            std::uint32_t channel, float value);
bool AudioSampleAccessEqualFormats(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b);
