#pragma once

#include "portable-core/decoderkernels/h264common/H2MbSummary.h"

#include <cstdint>

// The Intra4x4PredMode and Intra8x8PredMode derivation of an I_NxN
// macroblock against its neighbours' mode entries, with the H2IntraBlockByte
// of every block. Both entropy coders share it: ReadMode(predMode) decodes
// prev_intra_pred_mode_flag and rem_intra_pred_mode and returns the mode.
class H2IntraModeParser {
public:
    static uint8_t Predicted(uint8_t left, uint8_t top)
    {
        if ((left | top) & kH2EntryNotAvailable)
            return 2;
        return left < top ? left : top;
    }

    // top[4] is the above-right entry. bottomFrame: the bottom frame
    // macroblock of an MBAFF pair, whose block 5 has no top-right.
    template <class ReadMode>
    static void Modes4x4(ReadMode&& readMode, uint8_t* top, uint8_t* left, uint8_t* blockBytes, bool bottomFrame)
    {
        for (int k = 0; k < 16; ++k) {
            const int bx = (k & 1) + 2 * ((k >> 2) & 1), by = ((k >> 1) & 1) + 2 * (k >> 3);
            const uint8_t mode = uint8_t(readMode(Predicted(left[by], top[bx])));
            uint8_t byte = uint8_t(mode | ((left[by] & 0x40) ? 0x10 : 0) | ((top[bx] & 0x40) ? 0x20 : 0));
            if (mode > 2) {
                const bool missing = k == 3 || k == 7 || k == 11 || k == 13 || k == 15 || (k == 5 && bottomFrame) ||
                                     (top[bx + 1] & 0x40);
                byte |= missing ? 0x40 : 0;
            }
            blockBytes[k] = byte;
            left[by] = mode;
            top[bx] = mode;
        }
    }

    // topLeftFlags bit 6: the above-left macroblock is not available.
    template <class ReadMode>
    static void Modes8x8(ReadMode&& readMode, uint8_t topLeftFlags, uint8_t* top, uint8_t* left,
                         uint8_t* blockBytes, bool bottomFrame)
    {
        for (int b = 0; b < 4; ++b) {
            uint8_t* l = left + 2 * (b >> 1);
            uint8_t* t = top + 2 * (b & 1);
            const uint8_t mode = uint8_t(readMode(Predicted(l[0], t[0])));
            uint8_t byte = uint8_t(mode | ((l[0] & 0x40) ? 0x10 : 0) | ((t[0] & 0x40) ? 0x20 : 0));
            if (b == 3 || (b == 1 && bottomFrame) || (top[2 * (b & 1) + 2] & 0x40))
                byte |= 0x40;
            const bool topLeftMissing = b == 0   ? (topLeftFlags & 0x40) != 0
                                        : b == 1 ? (top[2] & 0x40) != 0
                                        : b == 2 ? (left[2] & 0x40) != 0
                                                 : false;
            byte |= topLeftMissing ? 0x80 : 0;
            blockBytes[b] = byte;
            l[0] = l[1] = mode;
            t[0] = t[1] = mode;
        }
    }
};
