#pragma once

// Helpers around CoreAudio's plain structures: buffer lists, a linear-PCM
// stream description from the engine's audio format, English names of
// audio-unit status codes, and CFString to UTF-8 text. Stateless; any thread.

#include "engine/buffers/KTAVAudioFormat.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/corefoundation/CFString.h"

#include <cstdint>
#include <string>

// One zeroed block with room for one buffer per channel: non-interleaved
// descriptions get one 1-channel buffer per channel, interleaved ones a single
// buffer of all channels, each frames x bytes per frame long, with memory
// when allocateMemory is set. Null when an allocation fails or a size does
// not fit 32 bits.
AudioBufferList* AllocateAudioBufferList(uint32_t frames, bool allocateMemory,
                                         const AudioStreamBasicDescription& description);
// Frees a list made by AllocateAudioBufferList with its buffers' memory and
// clears the pointer; a null list does nothing.
void FreeAudioBufferList(AudioBufferList*& list);
void StreamDescriptionForAudioFormat(AudioStreamBasicDescription& description, const KTAVAudioFormat& format);
// "unknown" for a code the table lacks.
std::string NameForAudioStatus(int32_t status);
std::string StringForCFString(CFStringRef text);
