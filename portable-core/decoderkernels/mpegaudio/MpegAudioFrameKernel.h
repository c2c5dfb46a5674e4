#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"

// The entry wrapper of a frame kernel: calls it with the block's context,
// cursor and output and stores output (success) or null (failure) as the
// result, checking nothing.
template <MpegAudioFrameKernel Kernel>
void* MpegAudioCallKernel(MpegAudioFrameParams* params)
{
    params->result = Kernel(params->context, params->cursor, params->output) ? params->output : nullptr;
    return params->result;
}

// Reads the top count bits (1 to 25) of the stream at bit and advances bit.
inline uint32_t MpegAudioReadBits(const uint8_t* data, int32_t& bit, int count)
{
    const uint32_t field = KernelBitWindow32(data, bit) >> (32 - count);
    bit += count;
    return field;
}

// Reads a 6-bit scale-factor index from the 16-bit window and advances bit.
inline uint32_t MpegAudioReadScaleFactorIndex(const uint8_t* data, int32_t& bit)
{
    const uint32_t index = uint32_t(KernelBitWindow16(data, bit)) >> 10;
    bit += 6;
    return index;
}

// The code's most significant bit inverted and the count bits read as a
// two's-complement number: code - 2^(count - 1).
inline int32_t MpegAudioSignedSampleValue(uint32_t code, int count)
{
    return int32_t(code) - (int32_t(1) << (count - 1));
}
