#pragma once

// The channel-layout and level-measuring kernels by name (entries 288-297);
// callers reach them through their runners (SoundLoopsRunners.h).

void SoundLoopsDeinterleaveKernel(void* record);
void SoundLoopsInterleaveKernel(void* record);
void SoundLoopsMixdownKernel(void* record);
void SoundLoopsReplicateKernel(void* record);
void SoundLoopsMeasureFloatAlignedKernel(void* record);
void SoundLoopsMeasureFloatKernel(void* record);
void SoundLoopsMeasureInt16AlignedKernel(void* record);
void SoundLoopsMeasureSwappedInt16AlignedKernel(void* record);
void SoundLoopsMeasureInt16Kernel(void* record);
void SoundLoopsMeasureSwappedInt16Kernel(void* record);
