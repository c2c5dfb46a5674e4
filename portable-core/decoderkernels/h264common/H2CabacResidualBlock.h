#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

// Descriptors of the CABAC block categories: nibble shift of the marks
// (bits 0-2), ctxBlockCatOffset of coded_block_flag (3-8), of the
// significance flags (9-14) and of the levels (15-20), the chroma DC level
// cap (21) and the 8x8 form (22).
inline constexpr uint32_t H2CoefCategory[6] = {0x000000, 0x051E24, 0x0A3A44, 0x2F5860, 0x13DE84, 0x400000};
inline constexpr int kH2CoefCategoryCoeffs[6] = {16, 15, 16, 4, 15, 64};

// One block of residual_block_cabac: coded_block_flag against the neighbour
// marks, the significance map collected as a bit mask, then the levels
// from the highest significant position down. Engine is any engine form.
template <class Engine>
class H2CabacResidualBlock {
public:
    // coded_block_flag of categories 0..4. The nibble at the category's
    // shift in both mark bytes is cleared, then set to 1 for a coded block.
    static uint32_t CodedBlockFlag(Engine& engine, uint32_t category, uint8_t& left, uint8_t& top, bool intra)
    {
        const uint32_t shift = category & 7;
        const uint32_t a = Cond(left >> shift, intra);
        const uint32_t b = Cond(top >> shift, intra);
        left = uint8_t(left & ~(15u << shift));
        top = uint8_t(top & ~(15u << shift));
        const uint32_t flag = engine.H2CabacDecodeDecision(int(85 + ((category >> 3) & 63) + a + 2 * b));
        left = uint8_t(left | (flag << shift));
        top = uint8_t(top | (flag << shift));
        return flag;
    }

    // Significance map and levels of a coded block; each level goes to
    // base[map[scan position]]. sigLast8x8 is the 8x8 context map of the
    // field flag (category 5 only). False on a 16th one in a level suffix.
    static bool Levels(Engine& shared, int categoryIndex, bool field, const uint8_t* sigLast8x8, int16_t* base,
                       const uint8_t* map)
    {
        // The block's bins run on a copy whose address never escapes, so its
        // range, window and shift stay in registers across the context
        // stores; the state goes back afterwards. Engines that are not plain
        // values (wrappers of another) decode in place.
        if constexpr (std::is_trivially_copyable_v<Engine>) {
            Engine engine = shared;
            const bool ok = BlockLevels(engine, categoryIndex, field, sigLast8x8, base, map);
            shared = engine;
            return ok;
        } else {
            return BlockLevels(shared, categoryIndex, field, sigLast8x8, base, map);
        }
    }

private:
    [[gnu::always_inline]] static bool BlockLevels(Engine& engine, int categoryIndex, bool field,
                                                   const uint8_t* sigLast8x8, int16_t* base, const uint8_t* map)
    {
        const uint32_t category = H2CoefCategory[categoryIndex];
        const int numCoeff = kH2CoefCategoryCoeffs[categoryIndex];
        uint64_t significant = 0;
        int i = 0;
        if (category & (1u << 22)) {
            const int sig = field ? 436 : 402;
            const int last = field ? 451 : 417;
            for (; i < numCoeff - 1; ++i) {
                if (engine.H2CabacDecodeDecision(sig + (sigLast8x8[i] & 15))) {
                    significant |= uint64_t(1) << i;
                    if (engine.H2CabacDecodeDecision(last + (sigLast8x8[i] >> 4)))
                        break;
                }
            }
        } else {
            const int sig = (field ? 105 + 172 : 105) + int((category >> 9) & 63);
            const int last = sig + 61;
            for (; i < numCoeff - 1; ++i) {
                if (engine.H2CabacDecodeDecision(sig + i)) {
                    significant |= uint64_t(1) << i;
                    if (engine.H2CabacDecodeDecision(last + i))
                        break;
                }
            }
        }
        if (i == numCoeff - 1)
            significant |= uint64_t(1) << i;

        const bool block8x8 = (category & (1u << 22)) != 0;
        const int levelBase = block8x8 ? 426 : 227 + int((category >> 15) & 63);
        const uint32_t cap = (category & (1u << 21)) ? 3 : 4;
        uint32_t eq1 = 0, gt1 = 0;
        while (significant) {
            const int pos = 63 - std::countl_zero(significant);
            significant &= ~(uint64_t(1) << pos);
            uint32_t absMinus1 = 0;
            if (engine.H2CabacDecodeDecision(levelBase + int(gt1 ? 0 : (eq1 + 1 < 4 ? eq1 + 1 : 4)))) {
                const int ctxIdx = levelBase + 5 + int(gt1 < cap ? gt1 : cap);
                absMinus1 = 1;
                while (absMinus1 < 14 && engine.H2CabacDecodeDecision(ctxIdx))
                    ++absMinus1;
                if (absMinus1 == 14) {
                    uint32_t k = 0;
                    while (engine.H2CabacDecodeBypass()) {
                        if (++k > 15)
                            return false;
                    }
                    uint32_t v = 0;
                    for (uint32_t n = 0; n < k; ++n)
                        v = (v << 1) | engine.H2CabacDecodeBypass();
                    absMinus1 = 14 + (1u << k) - 1 + v;
                }
            }
            const uint32_t sign = engine.H2CabacDecodeBypass();
            const uint32_t level = absMinus1 + 1;
            base[map[pos]] = int16_t(uint16_t(sign ? 0u - level : level));
            if (absMinus1 == 0)
                ++eq1;
            else
                ++gt1;
        }
        return true;
    }

private:
    static uint32_t Cond(uint32_t nibble, bool intra)
    {
        if (nibble & 4)
            return intra ? 1 : 0;
        return (nibble & 3) ? 1 : 0;
    }
};
