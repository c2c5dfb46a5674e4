#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"

#include <cstdint>
#include <span>
#include <vector>

// The standard's arithmetic encoder (clause 9.3.4.2): decisions over the
// caller's state rows and context variables, bypass and terminate bins, the
// flush, and a fresh start after I_PCM samples. Bits go to a byte vector,
// most significant bit first.
class CH2HostCabacEncoder {
public:
    CH2HostCabacEncoder(std::span<const H2CabacStateRow, kH2CabacStateCount> rows,
                        std::span<uint8_t, kH2CabacContextCount> contexts);

    void EncodeDecision(int ctxIdx, uint32_t bin);
    void EncodeBypass(uint32_t bin);
    // A terminate bin of 1 flushes; the flush's last bit is a stop bit.
    void EncodeTerminate(uint32_t bin);

    // Plain bits (header bits before the slice data, alignment, PCM samples).
    void PutBits(uint32_t value, int count);
    void AlignWithZeros();
    void AlignWithOnes();
    // Starts the engine again (after alignment and I_PCM samples).
    void Restart();

    int64_t BitCount() const { return mBitCount; }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    void Renormalise();
    void PutBit(uint32_t bit);
    void WriteBit(uint32_t bit);

    std::span<const H2CabacStateRow, kH2CabacStateCount> mRows;
    std::span<uint8_t, kH2CabacContextCount> mContexts;
    std::vector<uint8_t> mBytes;
    int64_t mBitCount = 0;
    uint32_t mLow = 0;
    uint32_t mRange = 510;
    uint32_t mOutstanding = 0;
    bool mFirstBit = true;
};
