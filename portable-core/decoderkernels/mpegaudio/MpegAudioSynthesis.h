#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"

#include <cassert>
#include <cstdint>

// The stage every frame kernel ends in, once per time slot: scale the slot's
// subband samples, matrix them into each channel's ring, window the ring,
// apply the gains and write 32 sample frames in the stage's format and layout.
// A Stereo stage works on channels 0 and 1, the others on channel 0 only.
// Returns the output position after the slot.
using MpegAudioSlotStage = uint8_t* (*)(const MpegAudioTables& tables, MpegAudioWork& work,
                                        int32_t* ringPositions, int slot, int part, uint8_t* output);

// One form of the stage for each format and layout, [format][layout] in the
// order of the enumerations. The scalar form is the reference; the SSSE3 and
// AVX2 forms give bit-identical output.
struct MpegAudioSynthesisForm {
    MpegAudioSlotStage stages[5][3];

    MpegAudioSlotStage Stage(MpegAudioSampleFormat format, MpegAudioChannelLayout layout) const
    {
        return stages[int(format)][int(layout)];
    }
};

extern const MpegAudioSynthesisForm kMpegAudioSynthesisScalar;
extern const MpegAudioSynthesisForm kMpegAudioSynthesisSSSE3;  // only where the processor has SSSE3
extern const MpegAudioSynthesisForm kMpegAudioSynthesisAvx2;   // only where the processor has AVX2

// Whether a format is one of the 16-bit ones, and the factor folded into
// each channel's gain for a format: its scale.
constexpr bool MpegAudioIsS16(MpegAudioSampleFormat format)
{
    return format == MpegAudioSampleFormat::S16 || format == MpegAudioSampleFormat::S16Swapped;
}
constexpr float MpegAudioFormatScale(MpegAudioSampleFormat format)
{
    return MpegAudioIsS16(format) ? 32768.0f : format == MpegAudioSampleFormat::F32 ? 1.0f : 16777216.0f;
}

// The form for the processor, read from the feature word on every call.
const MpegAudioSynthesisForm& MpegAudioSelectSynthesis();

// The position of the newest 64 ring values: only the bits of a valid
// position count, so the matrixing stays inside the ring whatever the caller
// stored. Debug builds check that the caller kept the position valid.
inline int32_t MpegAudioCheckedRingPosition(int32_t position)
{
    assert((position & ~0xF0) == 0 && "ring positions are multiples of 16 below 256");
    return position & 0xF0;
}
