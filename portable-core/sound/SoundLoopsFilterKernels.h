#pragma once

// The dot-product and polyphase kernels by name (entries 298-313); callers
// reach them through their runners (SoundLoopsRunners.h).

// Partial dot products, float coefficients (298-301).
void SoundLoopsDotProductFloatMono(void* record);
void SoundLoopsDotProductFloatStereo(void* record);
void SoundLoopsDotProductInt16Mono(void* record);
void SoundLoopsDotProductInt16Stereo(void* record);

// Polyphase filters, float coefficients, float output (302-305).
void SoundLoopsPolyphaseFloatMono(void* record);
void SoundLoopsPolyphaseFloatStereo(void* record);
void SoundLoopsPolyphaseInt16Mono(void* record);
void SoundLoopsPolyphaseInt16Stereo(void* record);

// The double-coefficient forms (306-309, 310-313): they report nothing done,
// so the caller computes with its own loop.
void SoundLoopsDotProductDoubleFloatMono(void* record);
void SoundLoopsDotProductDoubleFloatStereo(void* record);
void SoundLoopsDotProductDoubleInt16Mono(void* record);
void SoundLoopsDotProductDoubleInt16Stereo(void* record);
void SoundLoopsPolyphaseDoubleFloatMono(void* record);
void SoundLoopsPolyphaseDoubleFloatStereo(void* record);
void SoundLoopsPolyphaseDoubleInt16Mono(void* record);
void SoundLoopsPolyphaseDoubleInt16Stereo(void* record);
