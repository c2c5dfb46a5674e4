#pragma once

#include "portable-core/sound/SoundLoopsKernelTable.h"

// The kernels behind the table, one set per instruction level with the same
// signatures. The scalar sets are the references; SoundLoopsKernelTable.cpp
// is the only code that chooses between them by the processor feature word.

// Automatic gain: [n - 1][variant], the general double-precision kernels for
// exactly n channels (no SIMD form: they are scalar by definition).
extern const SoundLoopsKernel kSoundLoopsGainGeneral[8][24];

// The vectorised single-precision gain kernels, [0][variant] for Vector8 and
// [1][variant] for Vector4.
extern const SoundLoopsKernel kSoundLoopsGainVectorReference[2][24];
extern const SoundLoopsKernel kSoundLoopsGainVectorSSE2[2][24];
// Vector8 only at AVX2 (a 4-sample block is less than one of its vectors).
extern const SoundLoopsKernel kSoundLoopsGainVectorAVX2[24];
// The same kernels reading their samples from a separate input, the
// destination only written: [variant](record, input).
struct SoundLoopsContext;
using SoundLoopsGainFromKernel = void (*)(SoundLoopsContext* record, const void* input);
extern const SoundLoopsGainFromKernel kSoundLoopsGainVectorFromAVX2[24];

// Entries 288-297 in order: deinterleave, interleave, mixdown, replicate and
// the six measuring kernels.
extern const SoundLoopsKernel kSoundLoopsChannelReference[10];
extern const SoundLoopsKernel kSoundLoopsChannelSSE2[10];

// Entries 298-305 in order: four dot products, four float polyphase filters.
extern const SoundLoopsKernel kSoundLoopsFilterReference[8];
extern const SoundLoopsKernel kSoundLoopsFilterSSE2[8];
extern const SoundLoopsKernel kSoundLoopsFilterAVX2[8];
