#pragma once

#include "portable-core/sound/SoundLoopsRecords.h"

// The runners: the only way callers reach the sound sample-loop kernels. Each
// looks its kernel up in SoundLoopsKernelTable and calls it on the record.

// Applies the record's gain ramps to its frames: an unaligned head, an
// aligned SIMD body and a tail, each by the kernel that suits it. On return
// mProcessed holds the frames done and frame count and pointers are as on
// entry. Channel counts outside 1 to 8 do nothing (processed 0).
void SoundLoopsRunAutomaticGain(SoundLoopsContext* record);

// SoundLoopsRunAutomaticGain on a destination that first received a copy of
// the record's frame count of frames from input (the record has no source):
// the same samples in the destination and the same record on return, with
// the copy folded into the kernel's pass where the kernel allows it. input
// and the destination do not overlap.
void SoundLoopsRunAutomaticGainFrom(SoundLoopsContext* record, const void* input);

// Runs the general kernel on the head before the first 2^shift-byte boundary
// (shift 5 or 4); returns the frames done there, or 0 when the buffer offers
// no aligned piece. Frame count and processed count are left as on entry.
int32_t SoundLoopsRunAlignedPiece(SoundLoopsContext* record, int shift);

void SoundLoopsDeinterleave(SoundLoopsChannelContext* record);
void SoundLoopsInterleave(SoundLoopsChannelContext* record);
void SoundLoopsMixdown(SoundLoopsMixContext* record);
void SoundLoopsReplicate(SoundLoopsMixContext* record);
void SoundLoopsMeasureFloatAligned(SoundLoopsMeterContext* record);
void SoundLoopsMeasureFloat(SoundLoopsMeterContext* record);
void SoundLoopsMeasureInt16Aligned(SoundLoopsMeterContext* record);
void SoundLoopsMeasureSwappedInt16Aligned(SoundLoopsMeterContext* record);
void SoundLoopsMeasureInt16(SoundLoopsMeterContext* record);
void SoundLoopsMeasureSwappedInt16(SoundLoopsMeterContext* record);

void SoundLoopsDotProduct(SoundLoopsDotProductParams* record);
void SoundLoopsDotProductStereo(SoundLoopsDotProductParams* record);
void SoundLoopsDotProductInt16(SoundLoopsDotProductParams* record);
void SoundLoopsDotProductInt16Stereo(SoundLoopsDotProductParams* record);
void SoundLoopsPolyphase(SoundLoopsResampleParams* record);
void SoundLoopsPolyphaseStereo(SoundLoopsResampleParams* record);
void SoundLoopsPolyphaseInt16(SoundLoopsResampleParams* record);
void SoundLoopsPolyphaseInt16Stereo(SoundLoopsResampleParams* record);
void SoundLoopsDotProductWide(SoundLoopsDotProductParams* record);
void SoundLoopsDotProductWideStereo(SoundLoopsDotProductParams* record);
void SoundLoopsDotProductWideInt16(SoundLoopsDotProductParams* record);
void SoundLoopsDotProductWideInt16Stereo(SoundLoopsDotProductParams* record);
void SoundLoopsPolyphaseWide(SoundLoopsResampleParams* record);
void SoundLoopsPolyphaseWideStereo(SoundLoopsResampleParams* record);
void SoundLoopsPolyphaseWideInt16(SoundLoopsResampleParams* record);
void SoundLoopsPolyphaseWideInt16Stereo(SoundLoopsResampleParams* record);

// When the double-coefficient polyphase entries are worth calling: any of
// feature bits 1, 2, 12 together with AVX2. They report nothing done, so the
// caller's own loop then computes the block.
bool SoundLoopsCanRunPolyphaseDouble();
// When the float-coefficient polyphase entries may be called (taps a multiple
// of 8 is the caller's other condition): any of feature bits 1, 2, 12.
bool SoundLoopsCanRunPolyphaseFloat();

// The same runners under the names that say coefficients, samples and
// channels: Float and Int16 take float coefficients, DoubleFloat and
// DoubleInt16 double ones, over float or 16-bit samples, Mono or Stereo.
inline void SoundLoopsRunPolyphaseFloatMono(SoundLoopsResampleParams* r) { SoundLoopsPolyphase(r); }
inline void SoundLoopsRunPolyphaseFloatStereo(SoundLoopsResampleParams* r) { SoundLoopsPolyphaseStereo(r); }
inline void SoundLoopsRunPolyphaseInt16Mono(SoundLoopsResampleParams* r) { SoundLoopsPolyphaseInt16(r); }
inline void SoundLoopsRunPolyphaseInt16Stereo(SoundLoopsResampleParams* r) { SoundLoopsPolyphaseInt16Stereo(r); }
inline void SoundLoopsRunPolyphaseDoubleFloatMono(SoundLoopsResampleParams* r) { SoundLoopsPolyphaseWide(r); }
inline void SoundLoopsRunPolyphaseDoubleFloatStereo(SoundLoopsResampleParams* r) { SoundLoopsPolyphaseWideStereo(r); }
inline void SoundLoopsRunPolyphaseDoubleInt16Mono(SoundLoopsResampleParams* r) { SoundLoopsPolyphaseWideInt16(r); }
inline void SoundLoopsRunPolyphaseDoubleInt16Stereo(SoundLoopsResampleParams* r)
{
    SoundLoopsPolyphaseWideInt16Stereo(r);
}
inline void SoundLoopsRunDotProductFloatMono(SoundLoopsDotProductParams* r) { SoundLoopsDotProduct(r); }
inline void SoundLoopsRunDotProductFloatStereo(SoundLoopsDotProductParams* r) { SoundLoopsDotProductStereo(r); }
inline void SoundLoopsRunDotProductInt16Mono(SoundLoopsDotProductParams* r) { SoundLoopsDotProductInt16(r); }
inline void SoundLoopsRunDotProductInt16Stereo(SoundLoopsDotProductParams* r) { SoundLoopsDotProductInt16Stereo(r); }
inline void SoundLoopsRunDotProductDoubleFloatMono(SoundLoopsDotProductParams* r) { SoundLoopsDotProductWide(r); }
inline void SoundLoopsRunDotProductDoubleFloatStereo(SoundLoopsDotProductParams* r)
{
    SoundLoopsDotProductWideStereo(r);
}
inline void SoundLoopsRunDotProductDoubleInt16Mono(SoundLoopsDotProductParams* r) { SoundLoopsDotProductWideInt16(r); }
inline void SoundLoopsRunDotProductDoubleInt16Stereo(SoundLoopsDotProductParams* r)
{
    SoundLoopsDotProductWideInt16Stereo(r);
}
