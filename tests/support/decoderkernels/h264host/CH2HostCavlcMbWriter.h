#pragma once

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"
#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"

#include <cstdint>
#include <span>
#include <vector>

// Writes CAVLC slice data of frame or field pictures (no MBAFF, slices in
// raster order): mb_skip_run, macroblock_layer() with its prediction syntax,
// coded_block_pattern, mb_qp_delta and residual_block_cavlc() of every block,
// with nC and the predicted intra modes taken from the macroblocks it wrote
// before in the same slice. For streams that no encoder makes.
class CH2HostCavlcMbWriter {
public:
    struct SliceParams {
        int sliceKind = 2;  // 0 P, 1 B, 2 I
        uint32_t firstMbAddr = 0;
        uint32_t numRefIdxL0ActiveMinus1 = 0;
        uint32_t numRefIdxL1ActiveMinus1 = 0;
        bool transform8x8Mode = false;
        bool direct8x8Inference = true;
        bool longLevelPrefix = false;  // level_prefix above 15 allowed
    };

    CH2HostCavlcMbWriter(int widthInMbs, int heightInMbs);

    // Starts a slice on bits, right after its slice header.
    void StartSlice(CKernelBitWriter& bits, const SliceParams& params);
    // Skips macroblocks (P and B slices): part of the next mb_skip_run.
    void Skip(int count = 1);
    void Macroblock(const H2HostMacroblock& mb);
    // The last skip run and rbsp_slice_trailing_bits.
    void EndSlice();

    // residual_block_cavlc() of levels in parse order (maxNumCoeff of them)
    // with nC (-1 for chroma DC); returns TotalCoeff.
    static int ResidualBlock(CH2HostSyntaxWriter& out, std::span<const int16_t> levels, int nC,
                             bool longLevelPrefix = false);
    static void LevelCode(CH2HostSyntaxWriter& out, int levelCode, int suffixLength, bool longLevelPrefix);

private:
    struct MbState {
        int slice = -1;
        bool intraNxN = false;
    };

    bool Available(int mbX, int mbY) const;
    int LumaTotal(int x4, int y4, bool& available) const;
    int ChromaTotal(int component, int x2, int y2, bool& available) const;
    int LumaNc(int x4, int y4) const;
    int ChromaNc(int component, int x2, int y2) const;
    int PredictedMode(int x4, int y4) const;
    void WriteIntraModes(const H2HostMacroblock& mb, bool transform8x8);
    void WriteInterPrediction(const H2HostMacroblock& mb, uint32_t word);
    void WriteResidual(const H2HostMacroblock& mb, uint32_t cbp, bool intra16x16, bool transform8x8);
    void Finish(bool intraNxN);

    int mWidth;
    int mHeight;
    std::vector<MbState> mMbs;
    std::vector<int> mLumaTotals;      // 4w x 4h
    std::vector<int> mChromaTotals[2];  // 2w x 2h each
    std::vector<int> mModes;           // 4w x 4h; 2 where the macroblock is not I_NxN
    CKernelBitWriter* mBits = nullptr;
    SliceParams mParams;
    int mSlice = -1;
    uint32_t mAddr = 0;
    uint32_t mPendingSkips = 0;
};
