#pragma once

#include "engine/usb/chip/KX200_AudioParseState.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_VideoParseState.h"

#include <cstddef>
#include <cstdint>

// The packet parser of the Sorrel stream: video lines (FF 00 00 flags) are
// placed into the caller's frame buffer, woven for interlaced input; stereo
// 16-bit audio (FF 00 FF N) is gathered into fixed blocks. Its state lives in
// the chip context, so it carries on across parser objects.

// The owned cell a parser object keeps: the chip context it parses for.
struct KX200_ParserHandle {
    KX200_ChipContext* context = nullptr;
};

// The size reported for a substitute frame (-4 as an unsigned 32-bit value).
inline constexpr uint64_t kKX200SubstituteFrameSize = 0xFFFFFFFCu;
// Audio words thrown away after capture set-up.
inline constexpr int32_t kKX200AudioDiscardWords = 4096;
inline constexpr int32_t kKX200NominalAudioRate = 48000;
inline constexpr int32_t kKX200AudioPatternLimit = 350000;

// What one call reports: index 0 video, 1 audio.
struct KX200_ParseOutputs {
    uint64_t sizes[2] = {};
    uint64_t counters[2] = {};
    int32_t completed[2] = {};
    bool damaged[2] = {};
};

// Makes the handle and stores width, height and the audio block size (at
// most the 8192-byte block area) in the context's parse state.
KX200_ParserHandle* KX200_ParserCreate(KX200_ChipContext* context, int32_t height, int32_t width,
                                       int32_t audioBlockSize);
void KX200_ParserDestroy(KX200_ParserHandle* handle);

// Parses one piece of the stream with the context's state. videoBuffer holds
// height x 2 x width bytes; audioBuffer takes one block. Either may be null.
int32_t KX200_ParseStream(KX200_ParserHandle* handle, const uint8_t* data, size_t length, uint8_t* videoBuffer,
                          uint8_t* audioBuffer, KX200_ParseOutputs& outputs);
// The same over caller-supplied parse states (the context still gives the
// audio rate and the receiver state).
int32_t KX200_ParseStreamWithStates(KX200_ParserHandle* handle, KX200_VideoParseState& video,
                                    KX200_AudioParseState& audio, const uint8_t* data, size_t length,
                                    uint8_t* videoBuffer, uint8_t* audioBuffer, KX200_ParseOutputs& outputs);

// Puts the parse state to its start values, as streaming start does.
void KX200_ResetParseState(KX200_ChipContext& context);
// Capture set-up: discard the next 4096 audio words, pattern counter 0.
void KX200_PrepareAudioCapture(KX200_ChipContext& context);
