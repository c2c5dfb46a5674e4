#pragma once

#include "portable-core/decoderkernels/h264common/H2MbResidual.h"

#include <cstddef>
#include <cstdint>

// Slots per macroblock record, and the flags bit that picks the long form.
inline constexpr int32_t kH2RecordSlotBytes = 16;
inline constexpr int32_t kH2RecordShortSlots = 4;
inline constexpr int32_t kH2RecordLongSlots = 55;

// Kernel bits of `flags`.
inline constexpr uint32_t kH2RecordFieldMb = 1u << 25;
inline constexpr uint32_t kH2RecordHasResidual = 1u << 26;
inline constexpr uint32_t kH2RecordPlaceholders = 1u << 27;

// What the front end hands on per macroblock: the type word, the coded-block
// byte, intra modes with neighbour availability, the links to its
// motion-compensation records (4 slots), then the residual samples after the
// inverse transform (51 more slots) when flags bit 26 is set. The residual
// part of a short record is neither written nor read.
struct alignas(16) H2MacroblockRecord {
    uint32_t flags;
    uint32_t mcCoverage;
    uint8_t cbpSummary;
    uint8_t chromaMode;  // byte 9
    uint8_t intraModes[16];
    const uint8_t* mcList1Luma;
    const uint8_t* mcList1Chroma;
    const uint8_t* mcLumaEnd;
    const uint8_t* mcChromaEnd;
    H2MbResidual residual;  // lumaResidual, chromaResidual, lumaDc, chromaDc

    // The slots this record takes in the ring.
    static int32_t SlotsFor(uint32_t flags)
    {
        return (flags & kH2RecordHasResidual) ? kH2RecordLongSlots : kH2RecordShortSlots;
    }
};
static_assert(offsetof(H2MacroblockRecord, chromaMode) == 9);
static_assert(offsetof(H2MacroblockRecord, residual) == kH2RecordShortSlots * kH2RecordSlotBytes);
static_assert(offsetof(H2MacroblockRecord, residual) == 64);
static_assert(sizeof(H2MacroblockRecord) == 880);
static_assert(sizeof(H2MacroblockRecord) == kH2RecordLongSlots * kH2RecordSlotBytes);
static_assert(sizeof(H2MbResidual) == 816);
