#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioFrameKernel.h"
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include <algorithm>

// One Layer I frame: allocations with the joint-stereo bound, scale factors,
// then 12 time slots of sample codes, each requantised into slot 0 of the
// work record and handed to the synthesis stage of the kernel's format and
// layout. Stereo kernels parse two channels, the others one.
template <MpegAudioSampleFormat Format, MpegAudioChannelLayout Layout>
bool Layer1DecodeFrame(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    constexpr int channels = Layout == MpegAudioChannelLayout::Stereo ? 2 : 1;
    const MpegAudioHeader& header = *context->header;
    if (header.layerCode != 3 || header.versionCode == 0)
        return false;

    const MpegAudioTables& tables = *context->tables;
    MpegAudioWork& work = *context->work;
    const uint8_t* data = cursor->data;
    int32_t bit = cursor->bitOffset;

    int bound = 32;
    if (channels == 2 && header.mode == 1)
        bound = int(std::clamp<int64_t>(4 * int64_t(header.modeExtension) + 4, 0, 32));

    uint8_t allocation[2][32];
    for (int sb = 0; sb < 32; ++sb) {
        if (channels == 2 && sb < bound) {
            const uint32_t pair = MpegAudioReadBits(data, bit, 8);
            allocation[0][sb] = uint8_t(pair >> 4);
            allocation[1][sb] = uint8_t(pair & 15);
        } else {
            allocation[0][sb] = uint8_t(MpegAudioReadBits(data, bit, 4));
            allocation[channels - 1][sb] = allocation[0][sb];
        }
    }

    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            work.scaleFactors[0][ch][sb] =
                allocation[ch][sb] != 0 ? tables.scaleFactorMultipliers[MpegAudioReadScaleFactorIndex(data, bit)]
                                        : 0.0f;

    // The subbands that carry samples, in the order of their codes; the
    // others stay zero for the whole frame. Allocation 15 is forbidden: the
    // frame is refused before its first time slot.
    struct Coded {
        float factor;
        uint8_t bits, sb, firstChannel, lastChannel;
    };
    Coded coded[64];
    int codedCount = 0;
    for (int sb = 0; sb < 32; ++sb) {
        const bool shared = sb >= bound;
        for (int ch = 0; ch < (shared ? 1 : channels); ++ch) {
            const int a = allocation[ch][sb];
            if (a == 15)
                return false;
            if (a != 0)
                coded[codedCount++] = {tables.layer1Factors[a + 1], uint8_t(a + 1), uint8_t(sb), uint8_t(ch),
                                       uint8_t(shared ? channels - 1 : ch)};
        }
    }
    for (int ch = 0; ch < channels; ++ch)
        for (int sb = 0; sb < 32; ++sb)
            work.samples[0][ch][sb] = 0.0f;

    const MpegAudioSlotStage stage = MpegAudioSelectSynthesis().Stage(Format, Layout);
    auto* out = static_cast<uint8_t*>(output);
    for (int slot = 0; slot < 12; ++slot) {
        for (int i = 0; i < codedCount; ++i) {
            const Coded& c = coded[i];
            const int32_t t = MpegAudioSignedSampleValue(MpegAudioReadBits(data, bit, c.bits), c.bits) + 1;
            const float value = float(t) * c.factor;
            work.samples[0][c.firstChannel][c.sb] = value;
            work.samples[0][c.lastChannel][c.sb] = value;
        }
        out = stage(tables, work, context->ringPositions, 0, 0, out);
    }

    cursor->bitOffset = bit;
    return true;
}
