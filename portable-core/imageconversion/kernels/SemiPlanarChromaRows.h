#pragma once

#include <cstdint>
#include <vector>

#include "portable-core/imageconversion/kernels/MatrixRowRunner.h"

// The Cb and Cr samples of whole semi-planar chroma rows, split once per
// conversion row and kept for the rows that read them again (the odd row of
// a pair, the neighbours of a deinterlacing blend). Splitting a whole row at
// once lets the planar rows run over the full width, one store stream per
// destination row.
class SemiPlanarChromaRows {
public:
    struct Split {
        const uint8_t* cb;
        const uint8_t* cr;
    };

    // slots: how many rows are kept (at most 4); pairs: chroma pairs a row;
    // crFirst: the pairs store Cr before Cb.
    SemiPlanarChromaRows(int slots, int32_t pairs, bool crFirst);

    // The split samples of chroma row index, read from row when not kept.
    // Slots are chosen by index, so the rows index-1, index, index+1 stay
    // kept together.
    Split Get(const MatrixRowRunner& runner, int32_t index, const uint8_t* row);

private:
    int mSlots;
    int32_t mPairs;
    bool mCrFirst;
    int32_t mIndex[4] = {-1, -1, -1, -1};
    std::vector<uint8_t> mBytes;
};
