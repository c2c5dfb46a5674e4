// The reconstruction layer against a plain clause-8.5 reference in 32-bit
// arithmetic: random residuals of every macroblock shape at every QP, for
// flat, default and custom scaling matrices and chroma offsets; the QP
// update and the saturating residual store.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2Reconstruction.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostLevelScaleTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

using Config = H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2ScalarOps>;
using Recon = H2Reconstruction<Config>;

// One macroblock's levels in natural order, as the standard writes them.
struct Levels {
    bool intra16x16 = false, transform8x8 = false, intra = true;
    // cbpLuma has one bit per 8x8 quadrant. cbpChroma is 0 for no chroma levels, 1 for DC only and
    // 2 for DC and AC.
    int cbpLuma = 0, cbpChroma = 0;
    int lumaDc[4][4] = {};        // [row][column]
    int luma[16][4][4] = {};      // per luma4x4BlkIdx, [row][column]
    // Per 8x8 quadrant, [row][column]; used in place of luma when transform8x8 is set.
    int luma8[4][8][8] = {};
    int chromaDc[2][4] = {};      // c0..c3: [[c0, c1], [c2, c3]]
    int chroma[2][4][4][4] = {};  // per component and chroma4x4BlkIdx
};

// The clause-8.5 reference: residual samples, or false when an intermediate
// leaves the 16-bit range the standard guarantees for conforming streams.
class Reference {
public:
    // Keeps a reference to the lists, so they must outlive this object.
    Reference(const CH2HostScalingMatrices::Active& lists) : mLists(lists) {}

    // Scales and transforms luma, then both chroma components, writing residual samples as
    // [row][column]. The outputs are filled even when the result is false, so the caller has to
    // look at the result before using them.
    bool Run(const Levels& in, int qpY, int cbOffset, int crOffset, int luma[16][16], int chroma[2][8][8]) const
    {
        // Check only ever clears the flag, so each run has to set it again.
        mFits = true;
        // The six 4x4 lists are intra Y, Cb, Cr and then inter Y, Cb, Cr; chroma adds 1 + k to
        // this base.
        const int listBase = in.intra ? 0 : 3;
        int dcY[4][4] = {};
        if (in.intra16x16) {
            int f[4][4];
            // For Intra_16x16 the DC levels are transformed first and scaled afterwards, the
            // reverse of the order used for the other coefficients.
            Hadamard(in.lumaDc, f);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    // All sixteen DC values use the scale of position (0, 0). The 64-bit type
                    // keeps the products below from overflowing int.
                    const int64_t ls = Ls4(listBase, qpY % 6, 0, 0);
                    // From QP 36 the scale grows by a power of two; below it the product is
                    // rounded and shifted down. QP 28 has QP / 6 = 4, so 2 is added and the sum
                    // shifted right by 2. Multiplying by the power avoids shifting a negative
                    // value left.
                    dcY[i][j] = qpY >= 36 ? int(f[i][j] * ls * (1 << (qpY / 6 - 6)))
                                          : int((f[i][j] * ls + (1 << (5 - qpY / 6))) >> (6 - qpY / 6));
                    Check(dcY[i][j]);
                }
        }
        for (int b = 0; b < 16; ++b) {
            // Block indices run in a Z order inside each quadrant and over the quadrants. Block 6
            // (binary 0110) has x = 4 * (0 + 2) = 8 and y = 4 * (1 + 0) = 4.
            const int x = 4 * ((b & 1) + 2 * ((b >> 2) & 1)), y = 4 * (((b >> 1) & 1) + 2 * (b >> 3));
            if (in.transform8x8)
                continue;
            int d[4][4] = {};
            const bool coded = (in.cbpLuma >> (b >> 2)) & 1;
            if (coded)
                Scale4x4(in.luma[b], listBase, qpY, d);
            // This comes after Scale4x4, which also writes d[0][0], and outside the coded test: an
            // Intra_16x16 block has its DC even when cbpLuma is 0.
            if (in.intra16x16)
                d[0][0] = dcY[y / 4][x / 4];
            int r[4][4];
            Transform4x4(d, r);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    luma[y + i][x + j] = r[i][j];
        }
        // Each quadrant is transformed even when its pattern bit is clear; its coefficients are
        // then zero and so are its samples.
        if (in.transform8x8)
            for (int q = 0; q < 4; ++q) {
                int d[8][8] = {};
                if ((in.cbpLuma >> q) & 1)
                    for (int i = 0; i < 8; ++i)
                        for (int j = 0; j < 8; ++j) {
                            // Only two 8x8 lists are in play, 0 for intra luma and 1 for inter
                            // luma. The shift is based on 6, where Scale4x4 uses 4.
                            const int64_t ls = Ls8(in.intra ? 0 : 1, qpY % 6, i, j);
                            const int64_t c = in.luma8[q][i][j];
                            d[i][j] = qpY >= 36 ? int(c * ls * (1 << (qpY / 6 - 6)))
                                                : int((c * ls + (1 << (5 - qpY / 6))) >> (6 - qpY / 6));
                            Check(d[i][j]);
                        }
                int r[8][8];
                Transform8x8(d, r);
                for (int i = 0; i < 8; ++i)
                    for (int j = 0; j < 8; ++j)
                        luma[8 * (q >> 1) + i][8 * (q & 1) + j] = r[i][j];
            }
        for (int k = 0; k < 2; ++k) {
            // The offset is added to the luma QP before clamping and mapping, so Cb and Cr can end
            // up with different QPs.
            const int qpc = ChromaQp(qpY + (k == 0 ? cbOffset : crOffset));
            const int* c = in.chromaDc[k];
            // The 2x2 transform of the DC levels, written out for the order c0, c1 in the upper
            // row and c2, c3 in the lower.
            const int f[4] = {c[0] + c[1] + c[2] + c[3], c[0] - c[1] + c[2] - c[3], c[0] + c[1] - c[2] - c[3],
                              c[0] - c[1] - c[2] + c[3]};
            int dcC[4] = {};
            if (in.cbpChroma != 0)
                for (int i = 0; i < 4; ++i) {
                    // Chroma DC is shifted up by QP / 6 first and then down by 5 without rounding.
                    // With flat weights of 16 at QP 0, f = 1 gives 160 >> 5 = 5.
                    dcC[i] = int(((f[i] * Ls4(listBase + 1 + k, qpc % 6, 0, 0)) << (qpc / 6)) >> 5);
                    Check(dcC[i]);
                }
            for (int b = 0; b < 4; ++b) {
                int d[4][4] = {};
                // AC levels count only at 2. At 1 the block is built from its DC value alone.
                if (in.cbpChroma == 2)
                    Scale4x4(in.chroma[k][b], listBase + 1 + k, qpc, d);
                // Has to follow Scale4x4, which would otherwise overwrite the DC value.
                d[0][0] = dcC[b];
                int r[4][4];
                Transform4x4(d, r);
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        chroma[k][4 * (b >> 1) + i][4 * (b & 1) + j] = r[i][j];
            }
        }
        return mFits;
    }

    // Maps a luma QP with its offset to the chroma QP. Values below 30 stay as they are: 35
    // becomes table[5] = 33, while 51 + 12 = 63 is clamped to 51 and becomes table[21] = 39.
    static int ChromaQp(int n)
    {
        static const int table[22] = {29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36,
                                      36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};
        const int qpi = std::clamp(n, 0, 51);
        return qpi < 30 ? qpi : table[qpi - 30];
    }

private:
    // The weight of the list times the norm for QP % 6, so a flat weight of 16 gives 160 at (0, 0)
    // and QP 0.
    int64_t Ls4(int list, int m, int i, int j) const
    {
        static const int v[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16}, {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
        // Three classes of position: both indices even, both odd, and mixed.
        const int norm = (i % 2 == 0 && j % 2 == 0) ? v[m][0] : (i % 2 == 1 && j % 2 == 1) ? v[m][1] : v[m][2];
        return int64_t(Weight4x4(list, i, j)) * norm;
    }
    int64_t Ls8(int list, int m, int i, int j) const
    {
        static const int v[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26}, {26, 23, 42, 24, 33, 31},
                                    {28, 25, 45, 26, 35, 33}, {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};
        // Six classes of position that do not overlap. (0, 0) falls in class 0, (1, 1) in 1, (2,
        // 2) in 2, (0, 1) in 3, (0, 2) in 4, and what remains, such as (2, 1), in 5.
        int n;
        if (i % 4 == 0 && j % 4 == 0)
            n = 0;
        else if (i % 2 == 1 && j % 2 == 1)
            n = 1;
        else if (i % 4 == 2 && j % 4 == 2)
            n = 2;
        else if ((i % 4 == 0 && j % 2 == 1) || (i % 2 == 1 && j % 4 == 0))
            n = 3;
        else if ((i % 4 == 0 && j % 4 == 2) || (i % 4 == 2 && j % 4 == 0))
            n = 4;
        else
            n = 5;
        return int64_t(Weight8x8(list, i, j)) * v[m][n];
    }
    // The lists are in zig-zag order.
    int Weight4x4(int list, int i, int j) const
    {
        // The table maps a scan index to a raster position, so finding the weight for (i, j) means
        // searching for the index k that lands there. Slow but plain, which suits a reference.
        for (int k = 0; k < 16; ++k)
            if (CH2HostDecodeTables::kZigZag4x4[k] == 4 * i + j)
                return mLists.list4x4[list][k];
        return 0;
    }
    int Weight8x8(int list, int i, int j) const
    {
        // The same inverse lookup, with eight positions to a row.
        for (int k = 0; k < 64; ++k)
            if (CH2HostDecodeTables::kZigZag8x8[k] == 8 * i + j)
                return mLists.list8x8[list][k];
        return 0;
    }
    // Scales all sixteen positions, the DC one included; callers with a separately coded DC
    // replace d[0][0] afterwards. At QP 0 with flat weights, a level of 3 at (0, 0) becomes (3 *
    // 160 + 8) >> 4 = 30.
    void Scale4x4(const int c[4][4], int list, int qp, int d[4][4]) const
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const int64_t ls = Ls4(list, qp % 6, i, j);
                d[i][j] = qp >= 24 ? int(c[i][j] * ls * (1 << (qp / 6 - 4)))
                                   : int((c[i][j] * ls + (1 << (3 - qp / 6))) >> (4 - qp / 6));
                Check(d[i][j]);
            }
    }
    // Computes h * c * h. The matrix is symmetric, so it serves as its own transpose in the second
    // product. The range check covers the finished values and not the half-way ones in t.
    void Hadamard(const int c[4][4], int f[4][4]) const
    {
        static const int h[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
        int t[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                t[i][j] = 0;
                for (int k = 0; k < 4; ++k)
                    t[i][j] += h[i][k] * c[k][j];
            }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                f[i][j] = 0;
                for (int k = 0; k < 4; ++k)
                    f[i][j] += t[i][k] * h[k][j];
                Check(f[i][j]);
            }
    }
    // Rows first, then columns. The order matters because the >> 1 steps drop bits, so swapping
    // the passes could change samples. A lone DC of 64 fills h with 64, and each sample is (64 +
    // 32) >> 6 = 1.
    void Transform4x4(const int d[4][4], int r[4][4]) const
    {
        int f[4][4], h[4][4];
        for (int i = 0; i < 4; ++i) {
            const int e0 = d[i][0] + d[i][2], e1 = d[i][0] - d[i][2];
            const int e2 = (d[i][1] >> 1) - d[i][3], e3 = d[i][1] + (d[i][3] >> 1);
            f[i][0] = e0 + e3, f[i][1] = e1 + e2, f[i][2] = e1 - e2, f[i][3] = e0 - e3;
            for (int j = 0; j < 4; ++j)
                Check(f[i][j]);
        }
        for (int j = 0; j < 4; ++j) {
            const int g0 = f[0][j] + f[2][j], g1 = f[0][j] - f[2][j];
            const int g2 = (f[1][j] >> 1) - f[3][j], g3 = f[1][j] + (f[3][j] >> 1);
            h[0][j] = g0 + g3, h[1][j] = g1 + g2, h[2][j] = g1 - g2, h[3][j] = g0 - g3;
        }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // The rounding term is part of the tested value: 32750 fits in 16 bits by itself
                // but fails once 32 is added.
                Check(h[i][j] + 32);
                r[i][j] = (h[i][j] + 32) >> 6;
            }
    }
    // One 8-point pass. Inputs 0, 2, 4 and 6 make the even half (b0, b2, b4, b6), inputs 1, 3, 5
    // and 7 the odd half, and the outputs are their sums and differences. Output k and output 7 -
    // k share one pair. A lone d[0] reaches all eight outputs unchanged.
    void Pass8(const int* d, int* o) const
    {
        const int a0 = d[0] + d[4], a4 = d[0] - d[4], a2 = (d[2] >> 1) - d[6], a6 = d[2] + (d[6] >> 1);
        const int b0 = a0 + a6, b2 = a4 + a2, b4 = a4 - a2, b6 = a0 - a6;
        const int a1 = -d[3] + d[5] - d[7] - (d[7] >> 1), a3 = d[1] + d[7] - d[3] - (d[3] >> 1);
        const int a5 = -d[1] + d[7] + d[5] + (d[5] >> 1), a7 = d[3] + d[5] + d[1] + (d[1] >> 1);
        const int b1 = a1 + (a7 >> 2), b7 = a7 - (a1 >> 2), b3 = a3 + (a5 >> 2), b5 = (a3 >> 2) - a5;
        // The intermediates are tested too, since a sum can leave 16 bits and come back in the
        // final outputs.
        for (int v : {a0, a1, a2, a3, a4, a5, a6, a7, b0, b1, b2, b3, b4, b5, b6, b7})
            Check(v);
        o[0] = b0 + b7, o[1] = b2 + b5, o[2] = b4 + b3, o[3] = b6 + b1;
        o[4] = b6 - b1, o[5] = b4 - b3, o[6] = b2 - b5, o[7] = b0 - b7;
        for (int i = 0; i < 8; ++i)
            Check(o[i]);
    }
    void Transform8x8(const int d[8][8], int r[8][8]) const
    {
        int g[8][8];
        for (int i = 0; i < 8; ++i)
            Pass8(d[i], g[i]);
        for (int j = 0; j < 8; ++j) {
            // Pass8 takes eight consecutive values, so each column is copied out before its pass.
            int column[8], out[8];
            for (int i = 0; i < 8; ++i)
                column[i] = g[i][j];
            Pass8(column, out);
            for (int i = 0; i < 8; ++i) {
                Check(out[i] + 32);
                r[i][j] = (out[i] + 32) >> 6;
            }
        }
    }
    // Records an overflow and lets the arithmetic go on. The flag stays false until the next Run,
    // so one bad value anywhere rejects the whole macroblock.
    void Check(int64_t v) const
    {
        if (v < -32768 || v > 32767)
            mFits = false;
    }

    const CH2HostScalingMatrices::Active& mLists;
    // Mutable so that the const methods can record a failure; two threads must therefore not run
    // the same object at once.
    mutable bool mFits = true;
};

// The levels in the kernels' coefficient layout.
void Fill(const Levels& in, H2MbResidual& residual)
{
    // Which parts get written depends on the transform size, so the rest has to start at zero.
    std::memset(&residual, 0, sizeof residual);
    int16_t* v = residual.mCoefficients.mValues;
    int16_t* dc = residual.mDc.mValues;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // DC values are stored column by column: row 1, column 2 goes to index 9.
            dc[4 * c + r] = int16_t(in.lumaDc[r][c]);
            // Blocks lie in interleaved pairs of 32 values, column by column, with the low bit of
            // the index choosing the block within the pair. Block 5, row 1, column 2 goes to 32 *
            // 2 + 2 * 9 + 1 = 83.
            for (int b = 0; b < 16; ++b)
                if (!in.transform8x8)
                    v[32 * (b >> 1) + 2 * (4 * c + r) + (b & 1)] = int16_t(in.luma[b][r][c]);
            // Chroma follows the 256 luma values, 64 per component, with the same pairing. Block 2
            // of the second component starts at 256 + 64 + 32 = 352.
            for (int k = 0; k < 2; ++k)
                for (int b = 0; b < 4; ++b)
                    v[256 + 64 * k + 32 * (b >> 1) + 2 * (4 * c + r) + (b & 1)] = int16_t(in.chroma[k][b][r][c]);
        }
    // 8x8 blocks are neither interleaved nor transposed: 64 values per quadrant, row by row.
    if (in.transform8x8)
        for (int q = 0; q < 4; ++q)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    v[64 * q + 8 * r + c] = int16_t(in.luma8[q][r][c]);
    // Chroma DC follows the 16 luma DC values, the components alternating by rows: c0 and c1 of
    // the first are at 16 and 17, those of the second at 18 and 19, then c2 and c3 at 20 to 23.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i)
            dc[16 + 4 * (i >> 1) + 2 * k + (i & 1)] = int16_t(in.chromaDc[k][i]);
}

// Sparse random levels: a few coefficients per block, smaller at high QPs.
Levels RandomLevels(std::mt19937& random, int qp)
{
    Levels in;
    const int shape = int(random() % 4);  // 0 4x4, 1 Intra_16x16, 2 8x8, 3 inter 4x4
    in.intra16x16 = shape == 1;
    in.transform8x8 = shape == 2;
    in.intra = shape != 3;
    // Intra_16x16 can only signal all luma AC or none, hence 15 or 0.
    in.cbpLuma = in.intra16x16 ? (random() % 2 ? 15 : 0) : int(random() % 16);
    in.cbpChroma = int(random() % 3);
    // The scale doubles every 6 QP steps. Without smaller levels at high QPs, the reference would
    // reject most macroblocks for leaving 16 bits.
    const int magnitude = qp < 12 ? 200 : qp < 24 ? 60 : qp < 36 ? 12 : 3;
    auto level = [&]() { return int(random() % (2 * magnitude + 1)) - magnitude; };
    // Makes up to four writes at random places from index first onwards. Places may repeat and a
    // level may be 0, so fewer coefficients can result.
    auto sprinkle = [&](int* values, int count, int first) {
        const int n = int(random() % 5);
        for (int i = 0; i < n; ++i)
            values[first + int(random() % uint32_t(count - first))] = level();
    };
    sprinkle(&in.lumaDc[0][0], 16, 0);
    // Position 0 stays zero for Intra_16x16, where the DC travels in lumaDc. The chroma blocks
    // below skip it for the same reason.
    for (auto& block : in.luma)
        sprinkle(&block[0][0], 16, in.intra16x16 ? 1 : 0);
    for (auto& block : in.luma8)
        sprinkle(&block[0][0], 64, 0);
    for (int k = 0; k < 2; ++k) {
        sprinkle(in.chromaDc[k], 4, 0);
        for (auto& block : in.chroma[k])
            sprinkle(&block[0][0], 16, 1);
    }
    // Blocks the pattern leaves out carry no levels.
    for (int b = 0; b < 16; ++b)
        if (((in.cbpLuma >> (b >> 2)) & 1) == 0)
            std::memset(in.luma[b], 0, sizeof in.luma[b]);
    // Fill copies levels without looking at the pattern, so uncoded ones must be zero for the
    // reference and the kernel to get the same input.
    for (int q = 0; q < 4; ++q)
        if (((in.cbpLuma >> q) & 1) == 0)
            std::memset(in.luma8[q], 0, sizeof in.luma8[q]);
    if (!in.intra16x16)
        std::memset(in.lumaDc, 0, sizeof in.lumaDc);
    if (in.cbpChroma == 0)
        std::memset(in.chromaDc, 0, sizeof in.chromaDc);
    if (in.cbpChroma != 2)
        std::memset(in.chroma, 0, sizeof in.chroma);
    return in;
}

struct Matrices {
    const char* name;
    CH2HostScalingMatrices::Active lists;
};

std::vector<Matrices> AllMatrices()
{
    std::vector<Matrices> out;
    Matrices flat{"flat", {}};
    Matrices jvt{"default (JVT)", {}};
    Matrices custom{"custom", {}};
    // A fixed seed gives the same custom matrices on each run.
    std::mt19937 random(7);
    for (int l = 0; l < 6; ++l) {
        std::copy_n(CH2HostScalingMatrices::kFlat4x4, 16, flat.lists.list4x4[l]);
        std::copy_n(CH2HostScalingMatrices::kFlat8x8, 64, flat.lists.list8x8[l]);
        // Indices 0 to 5 are the 4x4 default lists, 6 to 11 the 8x8 ones.
        const auto d4 = CH2HostScalingMatrices::DefaultList(l), d8 = CH2HostScalingMatrices::DefaultList(6 + l);
        std::copy(d4.begin(), d4.end(), jvt.lists.list4x4[l]);
        std::copy(d8.begin(), d8.end(), jvt.lists.list8x8[l]);
        // Weights run from 1 to 255, so zero does not occur and the top of the 8-bit range is
        // covered.
        for (auto& w : custom.lists.list4x4[l])
            w = uint8_t(1 + random() % 255);
        for (auto& w : custom.lists.list8x8[l])
            w = uint8_t(1 + random() % 255);
    }
    out.push_back(flat);
    out.push_back(jvt);
    out.push_back(custom);
    return out;
}

TEST(H2SingleReconstruction, RandomResidualsEqualTheStandardsArithmeticAtEveryQp)
{
    const CH2HostDecodeTables decodeTables;
    auto slice = std::make_unique<H2SliceTables>();
    auto work = std::make_unique<H2MbWork>();
    std::mt19937 random(11);
    for (const Matrices& matrices : AllMatrices()) {
        SCOPED_TRACE(matrices.name);
        // The kernel's tables and the reference are built from the same lists, by separate code.
        CH2HostLevelScaleTables::Build(matrices.lists, slice->mLevelScale4x4, slice->mLevelScale8x8);
        const Reference reference(matrices.lists);
        for (int qp = 0; qp <= 51; ++qp) {
            int compared = 0;
            // Macroblocks that the reference rejects are redrawn, up to 400 tries for 40
            // comparisons at each QP.
            for (int attempt = 0; attempt < 400 && compared < 40; ++attempt) {
                const Levels in = RandomLevels(random, qp);
                // Both offsets cover -12 to 12, drawn separately so that a mix-up of the two
                // components shows.
                const int cbOffset = int(random() % 25) - 12, crOffset = int(random() % 25) - 12;
                int luma[16][16] = {}, chroma[2][8][8] = {};
                if (!reference.Run(in, qp, cbOffset, crOffset, luma, chroma))
                    continue;
                ++compared;
                alignas(16) H2MbResidual residual;
                Fill(in, residual);
                // Bits 0 to 3 hold the luma pattern, bits 4 and 5 the chroma one, 0x40 marks
                // Intra_16x16 and 0x80 the 8x8 transform. Intra_16x16 with 15 and 2 gives 0x6F.
                const uint32_t pattern = uint32_t(in.cbpLuma) | uint32_t(in.cbpChroma) << 4 |
                                         (in.intra16x16 ? 0x40u : 0u) | (in.transform8x8 ? 0x80u : 0u);
                Recon::H2ReconstructResidual(residual, pattern, in.intra, qp, cbOffset, crOffset, decodeTables.Tables(),
                                             *slice, *work);
                // The kernel replaces the coefficients by samples in place, stored as 8x8
                // quadrants of 64, row by row. Sample (9, 2) is at 64 + 16 + 1 = 81.
                const int16_t* v = residual.mCoefficients.mValues;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        ASSERT_EQ(v[64 * (2 * (y >> 3) + (x >> 3)) + 8 * (y & 7) + (x & 7)], luma[y][x])
                            << "qp " << qp << " luma (" << x << ", " << y << ") pattern " << pattern;
                for (int k = 0; k < 2; ++k)
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            ASSERT_EQ(v[256 + 64 * k + 8 * y + x], chroma[k][y][x])
                                << "qp " << qp << " chroma " << k << " (" << x << ", " << y << ") offsets " << cbOffset
                                << ", " << crOffset;
            }
            // Guards against a test that passes because nearly all its macroblocks were rejected.
            EXPECT_GE(compared, 20) << "qp " << qp;
        }
    }
}

TEST(H2SingleReconstruction, ScalesBeyondInt16AreFlaggedWide)
{
    auto slice = std::make_unique<H2SliceTables>();
    CH2HostScalingMatrices::Active lists{};
    for (int l = 0; l < 6; ++l) {
        // 255 is the largest weight an 8-bit entry can hold, so these are the largest scales a
        // list can cause.
        std::fill_n(lists.list4x4[l], 16, uint8_t(255));
        std::fill_n(lists.list8x8[l], 64, uint8_t(255));
    }
    CH2HostLevelScaleTables::Build(lists, slice->mLevelScale4x4, slice->mLevelScale8x8);
    Recon::Scale4x4 scale;
    Recon::MakeScale4x4(slice->mLevelScale4x4, 0, 0, 51, scale);
    EXPECT_TRUE(scale.wide);
    // 3570 << 5 is 114240, well past 32767.
    EXPECT_EQ(scale.scale[0], (255 * 14) << 5);  // normAdjust 14 at QP % 6 = 3, shift 8 - 3
    // At QP 12 the largest product is 255 * 16 = 4080, which fits. The object is reused, so the
    // call also has to clear the flag set before.
    Recon::MakeScale4x4(slice->mLevelScale4x4, 0, 0, 12, scale);
    EXPECT_FALSE(scale.wide);
}

// The accepted deltas are -26 to 25, and the sum wraps modulo 52: 0 - 26 becomes 26, and 51 + 25 =
// 76 becomes 24. A refused delta leaves the QP as it was.
TEST(H2SingleReconstruction, QpDeltaWrapsAndRejectsOutOfRange)
{
    const struct {
        int32_t qp, delta;
        bool ok;
        int32_t result;
    } cases[] = {{0, -26, true, 26}, {51, 25, true, 24}, {30, 0, true, 30}, {10, 26, false, 10}, {10, -27, false, 10}};
    for (const auto& c : cases) {
        int32_t qp = c.qp;
        EXPECT_EQ(Recon::H2ApplyQpDelta(qp, c.delta), c.ok) << c.qp << " " << c.delta;
        EXPECT_EQ(qp, c.result) << c.qp << " " << c.delta;
    }
}

TEST(H2SingleReconstruction, ResidualStoresSaturate)
{
    // The sums are 260, -4, 0 and 300: above the range, below it, exactly on its lower end, and
    // far above from a prediction of 0.
    const uint8_t pred[4] = {250, 3, 128, 0};
    const int16_t res[4] = {10, -7, -128, 300};
    uint8_t out[4];
    // One row of four samples; each stride is 4.
    H2ScalarOps::StoreBlock(out, 4, pred, 4, res, 4, 4, 1);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 255);
}

}  // namespace
