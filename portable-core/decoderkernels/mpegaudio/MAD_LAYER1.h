#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"

// The 15 frame kernels of Layer I frames (ISO/IEC 11172-3). Each decodes the audio data of
// one frame, from its first allocation bit to its last sample code, all the
// way to PCM in one format and layout. A kernel returns true when the whole
// frame was decoded and written, and then stores the advanced bit offset into
// the cursor; on false the cursor is as it was. Its entry wrapper (the name
// with Entry appended) takes the parameter block and stores output or null as
// the result. The Stereo kernels parse two channels (modes 0, 1 and 2), the
// Mono and MonoToStereo kernels one (mode 3), whatever the header says.

bool Layer1DecodeFrameS16Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS16StereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS16Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS16MonoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS16MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS16MonoToStereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS16SwappedMono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS16SwappedMonoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS16SwappedStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS16SwappedStereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS16SwappedMonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS16SwappedMonoToStereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameF32Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameF32MonoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameF32Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameF32StereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameF32MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameF32MonoToStereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS32Q24Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS32Q24MonoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS32Q24Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS32Q24StereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS32Q24MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS32Q24MonoToStereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS32Q24SwappedMono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS32Q24SwappedMonoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS32Q24SwappedStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS32Q24SwappedStereoEntry(MpegAudioFrameParams* params);

bool Layer1DecodeFrameS32Q24SwappedMonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
void* Layer1DecodeFrameS32Q24SwappedMonoToStereoEntry(MpegAudioFrameParams* params);
