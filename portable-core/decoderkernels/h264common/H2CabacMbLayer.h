#pragma once

#include "portable-core/decoderkernels/h264common/H2BitReader.h"
#include "portable-core/decoderkernels/h264common/H2CabacIntraElements.h"
#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "portable-core/decoderkernels/h264common/H2IntraModeParser.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstdint>

// The CABAC macroblock layer of an intra macroblock up to mb_qp_delta:
// mb_type, transform_size_8x8_flag, the prediction modes, intra_chroma_pred_mode
// and coded_block_pattern, each against the neighbour summaries. It leaves the
// same results as the CAVLC layer.
template <class Config, class Engine>
class H2CabacMbLayer {
public:
    using Elements = H2CabacIntraElements<Engine>;
    using Macroblock = typename H2CavlcMbLayer<Config>::Macroblock;

    // Which 8x8 blocks of the left neighbours coded_block_pattern reads for
    // b8 0 and 2: blocks 1 and 3 of A; in MBAFF frames next to a pair of the
    // other field mode block 1 (top) or 3 (bottom) of A for both (a frame
    // macroblock), or block 1 of A and block 1 of A2 (a field macroblock).
    enum class LeftBlocks { Normal, FrameTop, FrameBottom, Field };

    // The neighbour summaries: A (left), B (above) and A2 (the left pair's
    // other macroblock, MBAFF; 4 when not needed).
    struct Neighbours {
        uint16_t a = kH2SummaryUnavailable;
        uint16_t b = kH2SummaryUnavailable;
        uint16_t a2 = kH2SummaryUnavailable;
        LeftBlocks leftBlocks = LeftBlocks::Normal;
    };

    // False on an mb_type that does not end within seven bins. I_PCM stops
    // after mb_type with mb.pcm set. givenMbType: the I-slice mb_type that
    // a P or B slice's mb_type has already given.
    static bool ParseIntra(Engine& engine, const H2DecodeTables& tables, uint32_t flags, uint8_t topLeftFlags,
                           uint8_t* topModes, uint8_t* leftModes, const Neighbours& n, Macroblock& mb,
                           bool bottomFrame, int32_t givenMbType = -1)
    {
        const uint32_t infoA = n.a & 0xFF, infoB = n.b & 0xFF;
        const uint32_t patternA = n.a >> 8, patternB = n.b >> 8;
        const int32_t mbType =
            givenMbType >= 0 ? givenMbType : Elements::MbTypeI(engine, tables.mMbTypeTreeI, infoA, infoB);
        if (mbType < 0)
            return false;
        const int k = kH2InfoIndexIntra + mbType;
        mb.word = tables.mMbTypeInfo[k];
        mb.info = ((mb.word & kH2MbIntra) ? kH2SummaryIntraChroma : 0u) | (((mb.word >> kH2MbClassShift) & 3u) << 5);
        mb.pattern = 0;
        mb.mbByte = uint8_t(((leftModes[0] & kH2EntryNotAvailable) ? 0x10 : 0) |
                            ((topModes[0] & kH2EntryNotAvailable) ? 0x20 : 0));
        mb.pcm = k == kH2InfoIndexIPcm;
        if (mb.pcm)
            return true;
        auto readMode = [&engine](uint8_t predicted) { return Elements::PredMode(engine, predicted); };
        if (mb.word & kH2MbIntraNxN) {
            if (flags & kH2FlagTransform8x8)
                mb.pattern |= Elements::Transform8x8Flag(engine, infoA, patternA, infoB, patternB) << 7;
            if (mb.pattern & 0x80)
                H2IntraModeParser::Modes8x8(readMode, topLeftFlags, topModes, leftModes, mb.blockBytes, bottomFrame);
            else
                H2IntraModeParser::Modes4x4(readMode, topModes, leftModes, mb.blockBytes, bottomFrame);
        } else {
            mb.pattern = 0x40 | ((mb.word & kH2MbIntra16x16LumaCoded) ? 15u : 0u) |
                         (((mb.word >> kH2MbIntra16x16ChromaShift) & 3u) << 4);
        }
        const uint32_t chromaMode = Elements::ChromaPredMode(engine, infoA, infoB);
        mb.mbByte |= uint8_t(chromaMode);
        if (chromaMode == 0)
            mb.info |= kH2SummaryChromaDc;
        if (mb.word & kH2MbIntraNxN)
            mb.pattern |= CodedBlockPattern(engine, n);
        return true;
    }

    // A, B and A2 of a macroblock of an MBAFF pair, and which blocks of the
    // left pair its coded_block_pattern reads: l0 and l1 the left pair's top
    // and bottom summaries, top[x1] and top[x1 + stride] the two rows of the
    // column's summaries above.
    static Neighbours MbaffNeighbours(uint16_t l0, uint16_t l1, const uint16_t* top, int32_t x1, int32_t stride,
                                      uint32_t bottom, uint32_t field, bool aboveField)
    {
        const bool sameMode = ((l0 & kH2SummaryField) != 0) == (field != 0);
        const bool leftAvailable = !(l0 & kH2SummaryNotAvailable);
        Neighbours n;
        if (bottom == 0) {
            n.a = l0;
            n.b = field && aboveField ? top[x1] : top[x1 + stride];
        } else {
            n.a = sameMode ? l1 : l0;
            n.b = field ? top[x1 + stride] : top[x1];
        }
        if (field && !(bottom && sameMode))
            n.a2 = l1;
        if (!leftAvailable || sameMode)
            n.leftBlocks = LeftBlocks::Normal;
        else if (field)
            n.leftBlocks = LeftBlocks::Field;
        else
            n.leftBlocks = bottom ? LeftBlocks::FrameBottom : LeftBlocks::FrameTop;
        return n;
    }

    // Where the samples of an I_PCM macroblock begin: behind the bits the
    // engine has used and the pcm_alignment_zero_bits, with 3072 bits left
    // in the data. Null when the alignment bits or the data fail.
    static const uint8_t* PcmSamples(const H2BitReader& record, const Engine& engine)
    {
        const int64_t pos = engine.ReadBitPos();
        const int64_t aligned = (pos + 7) & ~int64_t(7);
        if (pos < 0 || int64_t(record.mBitLimit) - aligned < 3072)
            return nullptr;
        if (pos != aligned) {
            const uint32_t mask = (1u << (aligned - pos)) - 1;
            if (record.mData[pos >> 3] & mask)
                return nullptr;
        }
        return record.mData + (aligned >> 3);
    }

    // coded_block_pattern against A (or A and A2) and B; luma | chroma << 4.
    static uint32_t CodedBlockPattern(Engine& engine, const Neighbours& n)
    {
        const uint32_t infoA = n.a & 0xFF, infoB = n.b & 0xFF, infoA2 = n.a2 & 0xFF;
        const uint32_t patternA = n.a >> 8, patternB = n.b >> 8, patternA2 = n.a2 >> 8;
        uint32_t outsideA;
        switch (n.leftBlocks) {
        case LeftBlocks::FrameTop:
            outsideA = Elements::LumaCond(infoA, patternA, 1) * 3;
            break;
        case LeftBlocks::FrameBottom:
            outsideA = Elements::LumaCond(infoA, patternA, 3) * 3;
            break;
        case LeftBlocks::Field:
            outsideA = Elements::LumaCond(infoA, patternA, 1) | Elements::LumaCond(infoA2, patternA2, 1) << 1;
            break;
        default:
            outsideA = Elements::LumaCond(infoA, patternA, 1) | Elements::LumaCond(infoA, patternA, 3) << 1;
            break;
        }
        const uint32_t outsideB =
            Elements::LumaCond(infoB, patternB, 2) | Elements::LumaCond(infoB, patternB, 3) << 1;
        return Elements::CodedBlockPattern(engine, outsideA, outsideB, Elements::ChromaCond(infoA, patternA),
                                           Elements::ChromaCond(infoB, patternB));
    }
};
