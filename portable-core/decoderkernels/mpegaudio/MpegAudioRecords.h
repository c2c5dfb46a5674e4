#pragma once

#include "portable-core/decoderkernels/common/KernelBitCursor.h"

#include <cstdint>

// The records of the MPEG audio frame kernels (MAD_LAYER1.h, MAD_LAYER2.h).
// All of them are the caller's: the kernels allocate nothing, keep no state of
// their own and reach everything through the parameter block.

// Output sample formats of the synthesis stage.
enum class MpegAudioSampleFormat : int {
    S16,            // int16, x 32768, rounded, saturated
    S16Swapped,     // as S16, the two bytes of every element exchanged
    F32,            // float32, unscaled, not clipped
    S32Q24,         // int32 with 24 fraction bits, rounded, not clipped
    S32Q24Swapped,  // as S32Q24, the four bytes of every element reversed
};

// Channel layouts of the output.
enum class MpegAudioChannelLayout : int {
    Stereo,        // two-channel stream, interleaved output
    Mono,          // one-channel stream and output
    MonoToStereo,  // one-channel stream, every sample written twice
};

// One frame header, each member the raw value of its bits. The kernels read
// bitRateIndex, samplingFrequencyIndex, versionCode, layerCode, mode and
// modeExtension; the other members are the caller's.
struct MpegAudioHeader {
    int32_t protectionBit;           // 0: a 16-bit CRC follows the header
    int32_t bitRateIndex;            // 0 to 15
    int32_t samplingFrequencyIndex;  // 0 to 2
    int32_t paddingBit;
    int32_t privateBit;
    int32_t versionCode;             // 3 MPEG-1, 2 low sampling frequencies; 0 is refused
    int32_t layerCode;               // 3 Layer I, 2 Layer II
    int32_t copyright;
    int32_t original;
    int32_t mode;                    // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int32_t modeExtension;
    int32_t emphasis;
};

// One bit-allocation table of Layer II: sbLimit coded subbands, each with a
// row whose byte 0 is the width of its allocation field (nbal) and whose byte
// k (1 to 2^nbal - 1) is the quantisation class that allocation code k selects.
struct Layer2AllocChoice {
    int32_t sbLimit;                  // at most 32
    const uint8_t* const* allocRows;  // sbLimit rows
};

// One quantisation class of Layer II. A class is grouped (three samples in
// one code of codeBits bits, split by the degrouping table for levels)
// exactly when codeBits differs from sampleBits.
struct Layer2QuantClass {
    uint16_t levels;     // 3, 5 or 9 for the grouped classes
    uint8_t codeBits;    // bits of one code in the stream
    uint8_t sampleBits;  // bits of one sample value
    double scale;        // sample = t x scale + offset, t the signed sample value
    double offset;
};

// Read-only tables, filled once by the caller; one instance may serve any
// number of streams and threads. The matrix and the window are read with
// aligned 16-byte loads.
struct alignas(16) MpegAudioTables {
    float scaleFactorMultipliers[64];
    float synthesisMatrix[4][32][16];  // [block][subband][q]: ring value 16 x block + q
    float synthesisWindow[512];
    float layer1Factors[16];           // by code width in bits, entries 2 to 15
    Layer2AllocChoice oneChannelChoices[3][16];  // [samplingFrequencyIndex][bitRateIndex]
    Layer2AllocChoice twoChannelChoices[3][16];
    Layer2AllocChoice lowRateChoice;
    Layer2QuantClass quantClasses[17];
    uint8_t degroup3[32][3];  // the three sample values of each grouped code, in time order
    uint8_t degroup5[128][3];
    uint8_t degroup9[1024][3];
};

// Scratch between the conversion and the layout of one time slot: 32 values
// per channel, 16-bit for the S16 formats, 32-bit for the others.
union alignas(16) MpegAudioStaging {
    int16_t s16[2][32];
    int32_t s32[2][32];
    float f32[2][32];
};

// Per-stream work record. gains is the caller's; rings (with the context's
// ringPositions) carries the filter bank's memory from frame to frame; the
// rest is scratch.
struct alignas(16) MpegAudioWork {
    float gains[2][4];            // per channel, one value per SIMD lane
    float scaledSamples[32];
    MpegAudioStaging staging;
    float scaleFactors[3][2][32];  // [part][channel][subband]
    float samples[3][2][32];       // [slot][channel][subband]
    float rings[2][1024];
};

// Per-stream context, the first argument of every kernel.
struct MpegAudioFrameContext {
    const MpegAudioHeader* header;
    void* callerData;          // never read or written by a kernel
    int32_t ringPositions[2];  // in units of 4 floats, multiples of 16 below 256
    const MpegAudioTables* tables;
    MpegAudioWork* work;
};

// The parameter block of the entry wrappers.
struct MpegAudioFrameParams {
    MpegAudioFrameContext* context;
    KernelBitCursor* cursor;  // on the frame's first allocation bit
    void* output;             // 16-byte aligned, one frame in the kernel's format and layout
    void* result;             // written: output on success, null on failure
};

using MpegAudioFrameKernel = bool (*)(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output);
using MpegAudioFrameEntry = void* (*)(MpegAudioFrameParams* params);

// Sample frames a frame decodes to.
constexpr int kMpegAudioLayer1SampleFrames = 384;
constexpr int kMpegAudioLayer2SampleFrames = 1152;

// Bytes one time slot (32 sample frames) takes in a format and layout.
constexpr int MpegAudioSlotBytes(MpegAudioSampleFormat format, MpegAudioChannelLayout layout)
{
    const int elementBytes =
        format == MpegAudioSampleFormat::S16 || format == MpegAudioSampleFormat::S16Swapped ? 2 : 4;
    return 32 * elementBytes * (layout == MpegAudioChannelLayout::Mono ? 1 : 2);
}
