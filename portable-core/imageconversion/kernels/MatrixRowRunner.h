#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageTraits.h"
#include "portable-core/imageconversion/kernels/MatrixRows.h"

// What the colour-matrix kernels share around their rows: the variant for
// the call, each row finished by the reference past the variant's whole
// blocks, and the staging copy of a slow source.
class MatrixRowRunner {
public:
    // Columns a kernel handles at a time where it filters rows into a stack
    // buffer first (even).
    static constexpr int32_t kChunk = 512;

    // The variant the processor feature word selects at the time of the call.
    MatrixRowRunner();

    const QVMatrixRowSet& GetRows() const { return mRows; }

    void ToRGB32(int chromaShift, int chromaStep, const QVToRGB32RowArgs& args) const;
    // Both rows of a 4:2:0 row pair (luma2 into dest2 beside luma into dest).
    void ToRGB32Pair(int chromaStep, const QVToRGB32RowArgs& args) const;
    void ToPlane(const QVFromRGB32RowArgs& args) const;
    // Slots 0, 1 and 2 into dest, dest1 and dest2.
    void ToPlanes(const QVFromRGB32RowArgs& args) const;
    void ToRGB32Pixels(const QVFromRGB32RowArgs& args) const;
    void Chroma(const QVChromaRowArgs& args) const;
    // Both rows of a row pair to slot 0 (planeTop, planeBottom) and their
    // chroma.
    void RowPair(const QVChromaRowArgs& args) const;
    void Filter(const QVByteRowArgs& args) const;
    void Quarter(const QVByteRowArgs& args) const;
    void Deinterleave(const QVByteRowArgs& args) const;

    // Copies bytes of a source row into the staging area at slot, moves slot
    // on to the next 16-byte aligned place and answers the copy: the copy
    // reads only the row's bytes. Fence before the first copy of a step and
    // after its last.
    static const uint8_t* StageRow(uint8_t*& slot, const uint8_t* row, int64_t bytes);
    static void Fence();
    // The staging area of a source read through one: its fourth plane when
    // the traits mark it slow, else null.
    static uint8_t* GetStagingArea(const CImageTraits& traits, uint8_t* const planes[4]);

private:
    const QVMatrixRowSet& mRows;
};
