#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioFrameKernel.h"
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include <algorithm>
#include <cassert>

// One coded subband of a frame: its class's fields, and the channels its
// samples go to (first and last are the same below the bound).
struct Layer2CodedSubband {
    double scale;
    double offset;
    const uint8_t (*degroup)[3];  // the class's degrouping table when grouped, else null
    uint16_t levels;
    uint8_t codeBits;
    uint8_t sampleBits;
    uint8_t sb;
    uint8_t firstChannel;
    uint8_t lastChannel;
};

// Reads the three samples of one coded subband in one granule and stores
// them, dequantised, into slots 0 to 2 of its channels. Returns false on a
// grouped code out of range.
[[gnu::always_inline]] inline bool Layer2ReadSamples(const uint8_t* data, int32_t& bit,
                                                     const Layer2CodedSubband& coded, float (&samples)[3][2][32])
{
    uint32_t values[3];
    const int codeBits = coded.codeBits;
    if (coded.degroup != nullptr) {
        const uint8_t* entry = coded.degroup[MpegAudioReadBits(data, bit, codeBits)];
        if (entry[2] >= coded.levels)
            return false;
        values[0] = entry[0];
        values[1] = entry[1];
        values[2] = entry[2];
    } else if (codeBits <= 8) {
        const uint32_t codes = MpegAudioReadBits(data, bit, 3 * codeBits);
        const uint32_t mask = (1u << codeBits) - 1;
        values[0] = codes >> (2 * codeBits);
        values[1] = (codes >> codeBits) & mask;
        values[2] = codes & mask;
    } else {
        for (uint32_t& value : values)
            value = MpegAudioReadBits(data, bit, codeBits);
    }
    for (int s = 0; s < 3; ++s) {
        const double t = MpegAudioSignedSampleValue(values[s], coded.sampleBits);
        const float sample = float(t * coded.scale + coded.offset);
        samples[s][coded.firstChannel][coded.sb] = sample;
        samples[s][coded.lastChannel][coded.sb] = sample;
    }
    return true;
}

// One Layer II frame: the allocation table chosen by version, sampling
// frequency and bit rate, allocations with the joint-stereo bound, scale-factor
// selection and scale factors for the frame's three parts, then 12 granules of
// three time slots, each granule dequantised into slots 0 to 2 and handed to
// the synthesis stage of the kernel's format and layout.
template <MpegAudioSampleFormat Format, MpegAudioChannelLayout Layout>
bool Layer2DecodeFrame(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    constexpr int channels = Layout == MpegAudioChannelLayout::Stereo ? 2 : 1;
    const MpegAudioHeader& header = *context->header;
    if (header.layerCode != 2 || header.versionCode == 0)
        return false;
    // Outside the choice tables an index (the reserved frequency index 3 of a
    // header) would take a row pointer from whatever follows them: refused
    // like a wrong layer. Version code 2 indexes no choice table.
    if (header.versionCode != 2 &&
        (uint32_t(header.samplingFrequencyIndex) > 2 || uint32_t(header.bitRateIndex) > 15))
        return false;

    const MpegAudioTables& tables = *context->tables;
    MpegAudioWork& work = *context->work;
    const uint8_t* data = cursor->data;
    int32_t bit = cursor->bitOffset;

    const Layer2AllocChoice& choice =
        header.versionCode == 2 ? tables.lowRateChoice
        : channels == 2         ? tables.twoChannelChoices[header.samplingFrequencyIndex][header.bitRateIndex]
                                : tables.oneChannelChoices[header.samplingFrequencyIndex][header.bitRateIndex];
    const int sbLimit = choice.sbLimit;
    assert(sbLimit >= 0 && sbLimit <= 32);
    const uint8_t* const* rows = choice.allocRows;

    int bound = sbLimit;
    if (channels == 2 && header.mode == 1)
        bound = int(std::clamp<int64_t>(4 * int64_t(header.modeExtension) + 4, 0, sbLimit));

    uint8_t allocation[2][32];
    for (int sb = 0; sb < sbLimit; ++sb) {
        const int nbal = rows[sb][0];
        if (channels == 2 && sb < bound) {
            const uint32_t pair = MpegAudioReadBits(data, bit, 2 * nbal);
            allocation[0][sb] = uint8_t(pair >> nbal);
            allocation[1][sb] = uint8_t(pair & ((1u << nbal) - 1));
        } else {
            allocation[0][sb] = uint8_t(MpegAudioReadBits(data, bit, nbal));
            allocation[channels - 1][sb] = allocation[0][sb];
        }
    }

    // Selection information: 4 marks a channel without allocation.
    uint8_t selection[2][32];
    for (int sb = 0; sb < sbLimit; ++sb) {
        if (channels == 2 && allocation[0][sb] != 0 && allocation[1][sb] != 0) {
            const uint32_t pair = MpegAudioReadBits(data, bit, 4);
            selection[0][sb] = uint8_t(pair >> 2);
            selection[1][sb] = uint8_t(pair & 3);
        } else {
            for (int ch = 0; ch < channels; ++ch)
                selection[ch][sb] = allocation[ch][sb] != 0 ? uint8_t(MpegAudioReadBits(data, bit, 2)) : 4;
        }
    }

    const float* multipliers = tables.scaleFactorMultipliers;
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch) {
            float (&parts)[3][2][32] = work.scaleFactors;
            uint32_t a = 0, b = 0, c = 0;
            switch (sb < sbLimit ? selection[ch][sb] : 4) {
            case 0: {
                const uint32_t three = MpegAudioReadBits(data, bit, 18);
                a = three >> 12, b = (three >> 6) & 63, c = three & 63;
                break;
            }
            case 1: {
                const uint32_t two = MpegAudioReadBits(data, bit, 12);
                a = two >> 6, b = a, c = two & 63;
                break;
            }
            case 2:
                a = MpegAudioReadScaleFactorIndex(data, bit), b = a, c = a;
                break;
            case 3: {
                const uint32_t two = MpegAudioReadBits(data, bit, 12);
                a = two >> 6, b = two & 63, c = b;
                break;
            }
            default:
                parts[0][ch][sb] = parts[1][ch][sb] = parts[2][ch][sb] = 0.0f;
                continue;
            }
            parts[0][ch][sb] = multipliers[a];
            parts[1][ch][sb] = multipliers[b];
            parts[2][ch][sb] = multipliers[c];
        }

    // The subbands that carry samples, in the order of their codes. Those
    // without an allocation, and all from the limit up, stay zero for the
    // whole frame.
    for (int s = 0; s < 3; ++s)
        for (int ch = 0; ch < channels; ++ch)
            for (int sb = 0; sb < 32; ++sb)
                work.samples[s][ch][sb] = 0.0f;
    const uint8_t (*degroup[10])[3] = {};
    degroup[3] = tables.degroup3;
    degroup[5] = tables.degroup5;
    degroup[9] = tables.degroup9;
    Layer2CodedSubband coded[64];
    int codedCount = 0;
    for (int sb = 0; sb < sbLimit; ++sb) {
        const bool shared = sb >= bound;
        for (int ch = 0; ch < (shared ? 1 : channels); ++ch) {
            const int a = allocation[ch][sb];
            if (a == 0)
                continue;
            const Layer2QuantClass& quant = tables.quantClasses[rows[sb][a]];
            assert(quant.codeBits == quant.sampleBits || quant.levels == 3 || quant.levels == 5 ||
                   quant.levels == 9);
            const bool grouped = quant.codeBits != quant.sampleBits;
            coded[codedCount++] = {quant.scale,   quant.offset,     grouped ? degroup[quant.levels] : nullptr,
                                   quant.levels,  quant.codeBits,   quant.sampleBits,
                                   uint8_t(sb),   uint8_t(ch),      uint8_t(shared ? channels - 1 : ch)};
        }
    }

    const MpegAudioSlotStage stage = MpegAudioSelectSynthesis().Stage(Format, Layout);
    auto* out = static_cast<uint8_t*>(output);
    for (int granule = 0; granule < 12; ++granule) {
        for (int i = 0; i < codedCount; ++i)
            if (!Layer2ReadSamples(data, bit, coded[i], work.samples))
                return false;
        const int part = granule / 4;
        for (int slot = 0; slot < 3; ++slot)
            out = stage(tables, work, context->ringPositions, slot, part, out);
    }

    cursor->bitOffset = bit;
    return true;
}
