/*
 * Rebuilds one macroblock in place: every block predicts from the row above and the column left of
 * it in the destination planes, adds its residual and writes the clipped sum back. Construct is
 * the entry point; it handles both chroma planes, then picks one of three luma paths from the
 * flags and the transform size. The planes themselves are the shared state, since a later luma
 * block reads what earlier blocks wrote, so block order is part of the result. Neighbouring
 * samples are mostly loaded before the availability bits are looked at, so the row above, the left
 * column and the corner must be readable memory even when marked missing.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Intra prediction and construction of one macroblock straight from the
// standard's sample equations (Intra_4x4, Intra_8x8 with its reference
// filtering, Intra_16x16, 4:2:0 chroma), blocks in decoding order, each
// completed before the next is predicted. It knows nothing of edge vectors or
// masks; it is the reference the kernels are held to.
struct H2IntraOracleMb {
    uint32_t flags;          // bit 11 NxN, bits 15-16 the 16x16 mode, bit 26 residual
    bool transform8x8;
    // The two missing bits also serve Luma16x16, which has no availability byte of its own.
    uint8_t chromaByte;      // mode in bits 0-3, left missing bit 4, upper missing bit 5
    // A set availability bit means missing: bit 4 left, bit 5 upper, bit 6 upper right, bit 7
    // upper left. Luma4x4 ignores bit 7. With the 8x8 transform the first four entries are used,
    // one per quadrant.
    uint8_t blockBytes[16];  // mode in bits 0-3, availability bits 4-7
    // Sample differences ready to be added to the prediction, not coefficients. The pointer is not
    // used when bit 26 of flags is clear.
    const int16_t* residual; // 384 values: luma quadrants, Cb, Cr in rows of eight
};

class H2IntraOracle {
public:
    static void Construct(const H2IntraOracleMb& mb, uint8_t* luma, ptrdiff_t lumaStride, uint8_t* cb, uint8_t* cr,
                          ptrdiff_t chromaStride)
    {
        const bool residual = (mb.flags & (1u << 26)) != 0;
        // A null res stands for "no residual" all the way down; each path then writes the bare
        // prediction.
        const int16_t* res = residual ? mb.residual : nullptr;
        // Cb starts at 256, after four luma quadrants of 64 values, and Cr 64 values later at 320.
        Chroma(mb.chromaByte, cb, chromaStride, res ? res + 256 : nullptr);
        Chroma(mb.chromaByte, cr, chromaStride, res ? res + 320 : nullptr);
        // With bit 11 clear, transform8x8 and blockBytes play no part.
        if ((mb.flags & (1u << 11)) == 0) {
            Luma16x16(int((mb.flags >> 15) & 3), mb.chromaByte, luma, lumaStride, res);
        } else if (mb.transform8x8) {
            // Quadrants run in raster order, so quadrant 3 at (8, 8) predicts from the finished
            // samples of quadrants 0, 1 and 2.
            for (int b = 0; b < 4; ++b)
                Luma8x8(mb.blockBytes[b], luma + (8 * (b >> 1)) * lumaStride + 8 * (b & 1), lumaStride,
                        res ? res + 64 * b : nullptr);
        } else {
            for (int n = 0; n < 16; ++n) {
                // Bits 0 and 2 of n give the column and bits 1 and 3 the row, which walks the 4x4
                // blocks quadrant by quadrant. For n = 6 (binary 0110), x = 4 * (0 + 2) = 8 and y
                // = 4 * (1 + 0) = 4.
                const int x = 4 * ((n & 1) + 2 * ((n >> 2) & 1)), y = 4 * (((n >> 1) & 1) + 2 * ((n >> 3) & 1));
                // Gets the whole residual array and the block's position, because the four rows of
                // a 4x4 block are not contiguous there: they sit eight values apart inside the
                // quadrant.
                Luma4x4(mb.blockBytes[n], luma + y * lumaStride + x, lumaStride, res, x, y);
            }
        }
    }

    // Maps a luma position in the macroblock to its residual: the quadrant picks a run of 64, then
    // rows of eight within it. For (5, 10) that is 64 * 2 + 8 * 2 + 5 = 149.
    static int LumaResidualIndex(int x, int y) { return 64 * (2 * (y >> 3) + (x >> 3)) + 8 * (y & 7) + (x & 7); }

private:
    static uint8_t Clip1(int v) { return uint8_t(std::clamp(v, 0, 255)); }

    // Clauses 8.3.1.2.1 to 8.3.1.2.9.
    static void Luma4x4(uint8_t byte, uint8_t* dst, ptrdiff_t stride, const int16_t* res, int bx, int by)
    {
        // In this function the left and upper bits affect DC alone; the directional modes use
        // whatever the plane holds there.
        const bool left = !(byte & 0x10), up = !(byte & 0x20), upRight = !(byte & 0x40);
        int top[9];  // top[x + 1] = p[x, -1], x = -1..7
        int side[4];
        for (int x = -1; x < 8; ++x)
            top[x + 1] = dst[-stride + x];
        // A missing upper right is replaced by repeating p[3, -1], which is top[4] because of the
        // offset of one.
        if (!upRight)
            for (int x = 4; x < 8; ++x)
                top[x + 1] = top[4];
        for (int y = 0; y < 4; ++y)
            side[y] = dst[y * stride - 1];
        // Any negative y goes to the upper row, so P(-1, -1) is the corner. The diagonal modes
        // rely on this: in mode 4 with y - x = 1, the term P(-1, y - x - 2) lands on the corner.
        auto P = [&](int x, int y) { return y < 0 ? top[x + 1] : side[y]; };  // x = -1 when y >= 0
        int pred[4][4];
        const int mode = byte & 15;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                int v = 0;
                switch (mode) {
                case 0: v = P(x, -1); break;
                case 1: v = P(-1, y); break;
                case 2: {
                    int st = 0, sl = 0;
                    for (int i = 0; i < 4; ++i) {
                        st += P(i, -1);
                        sl += P(-1, i);
                    }
                    v = left && up ? (st + sl + 4) >> 3 : left ? (sl + 2) >> 2 : up ? (st + 2) >> 2 : 128;
                    break;
                }
                case 3:
                    // The last sample would need p[8, -1], which does not exist, so p[7, -1] is
                    // counted three times.
                    v = x == 3 && y == 3 ? (P(6, -1) + 3 * P(7, -1) + 2) >> 2
                                         : (P(x + y, -1) + 2 * P(x + y + 1, -1) + P(x + y + 2, -1) + 2) >> 2;
                    break;
                case 4:
                    v = x > y   ? (P(x - y - 2, -1) + 2 * P(x - y - 1, -1) + P(x - y, -1) + 2) >> 2
                        : x < y ? (P(-1, y - x - 2) + 2 * P(-1, y - x - 1) + P(-1, y - x) + 2) >> 2
                                : (P(0, -1) + 2 * P(-1, -1) + P(-1, 0) + 2) >> 2;
                    break;
                case 5: {
                    // Even z averages two upper samples, odd z filters three, and z = -1 bends
                    // round the corner. For (2, 1), z = 3 and k = 2, giving p[0], p[1] and p[2]
                    // with weights 1, 2, 1. Below -1, x can only be 0 in a 4x4 block, so the last
                    // formula needs no x.
                    const int z = 2 * x - y, k = x - (y >> 1);
                    v = z >= 0 && !(z & 1) ? (P(k - 1, -1) + P(k, -1) + 1) >> 1
                        : z >= 0           ? (P(k - 2, -1) + 2 * P(k - 1, -1) + P(k, -1) + 2) >> 2
                        : z == -1          ? (P(-1, 0) + 2 * P(-1, -1) + P(0, -1) + 2) >> 2
                                           : (P(-1, y - 1) + 2 * P(-1, y - 2) + P(-1, y - 3) + 2) >> 2;
                    break;
                }
                case 6: {
                    // Mode 5 mirrored across the diagonal: rows and columns swap roles, and below
                    // -1 it is y that must be 0.
                    const int z = 2 * y - x, k = y - (x >> 1);
                    v = z >= 0 && !(z & 1) ? (P(-1, k - 1) + P(-1, k) + 1) >> 1
                        : z >= 0           ? (P(-1, k - 2) + 2 * P(-1, k - 1) + P(-1, k) + 2) >> 2
                        : z == -1          ? (P(-1, 0) + 2 * P(-1, -1) + P(0, -1) + 2) >> 2
                                           : (P(x - 1, -1) + 2 * P(x - 2, -1) + P(x - 3, -1) + 2) >> 2;
                    break;
                }
                case 7: {
                    const int k = x + (y >> 1);
                    v = (y & 1) == 0 ? (P(k, -1) + P(k + 1, -1) + 1) >> 1
                                     : (P(k, -1) + 2 * P(k + 1, -1) + P(k + 2, -1) + 2) >> 2;
                    break;
                }
                // Mode 8, and also any value from 9 to 15. Past the end of the left column (z > 5)
                // the lowest left sample is repeated.
                default: {
                    const int z = x + 2 * y, k = y + (x >> 1);
                    v = z > 5    ? P(-1, 3)
                        : z == 5 ? (P(-1, 2) + 3 * P(-1, 3) + 2) >> 2
                        : z & 1  ? (P(-1, k) + 2 * P(-1, k + 1) + P(-1, k + 2) + 2) >> 2
                                 : (P(-1, k) + P(-1, k + 1) + 1) >> 1;
                    break;
                }
                }
                pred[y][x] = v;
            }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                dst[y * stride + x] =
                    Clip1(pred[y][x] + (res ? res[LumaResidualIndex(bx + x, by + y)] : 0));
    }

    // Clauses 8.3.2.2.1 to 8.3.2.2.10.
    static void Luma8x8(uint8_t byte, uint8_t* dst, ptrdiff_t stride, const int16_t* res)
    {
        const bool left = !(byte & 0x10), up = !(byte & 0x20), upRight = !(byte & 0x40), upLeft = !(byte & 0x80);
        // Unfiltered neighbours, kept apart from the filtered ones so that no filter tap sees an
        // already filtered sample.
        int p[16], l[8];
        for (int x = 0; x < 16; ++x)
            p[x] = x < 8 || upRight ? dst[-stride + x] : dst[-stride + 7];
        for (int y = 0; y < 8; ++y)
            l[y] = dst[y * stride - 1];
        const int c = dst[-stride - 1];
        // A missing side stays at zero, so a directional mode that needs it predicts from zeros
        // rather than from the plane.
        int ft[16] = {}, fl[8] = {}, fc = 0;  // p'[x, -1], p'[-1, y], p'[-1, -1]
        if (up) {
            // Without the corner, the first sample takes its weight: p[0] = 100 and p[1] = 104
            // give (300 + 104 + 2) >> 2 = 101.
            ft[0] = upLeft ? (c + 2 * p[0] + p[1] + 2) >> 2 : (3 * p[0] + p[1] + 2) >> 2;
            for (int x = 1; x < 15; ++x)
                ft[x] = (p[x - 1] + 2 * p[x] + p[x + 1] + 2) >> 2;
            ft[15] = (p[14] + 3 * p[15] + 2) >> 2;
        }
        // The corner is filtered with the sides that exist; a missing side's weight goes to the
        // corner itself, and with neither side it stays as it is.
        if (upLeft) {
            if (!up || !left)
                fc = up ? (3 * c + p[0] + 2) >> 2 : left ? (3 * c + l[0] + 2) >> 2 : c;
            else
                fc = (p[0] + 2 * c + l[0] + 2) >> 2;
        }
        if (left) {
            fl[0] = upLeft ? (c + 2 * l[0] + l[1] + 2) >> 2 : (3 * l[0] + l[1] + 2) >> 2;
            for (int y = 1; y < 7; ++y)
                fl[y] = (l[y - 1] + 2 * l[y] + l[y + 1] + 2) >> 2;
            fl[7] = (l[6] + 3 * l[7] + 2) >> 2;
        }
        // From here on the modes see filtered samples, DC included.
        auto P = [&](int x, int y) { return y >= 0 ? fl[y] : x >= 0 ? ft[x] : fc; };
        const int mode = byte & 15;
        int pred[8][8];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                int v = 0;
                switch (mode) {
                case 0: v = P(x, -1); break;
                case 1: v = P(-1, y); break;
                case 2: {
                    int st = 0, sl = 0;
                    for (int i = 0; i < 8; ++i) {
                        st += P(i, -1);
                        sl += P(-1, i);
                    }
                    v = left && up ? (st + sl + 8) >> 4 : left ? (sl + 4) >> 3 : up ? (st + 4) >> 3 : 128;
                    break;
                }
                case 3:
                    v = x == 7 && y == 7 ? (P(14, -1) + 3 * P(15, -1) + 2) >> 2
                                         : (P(x + y, -1) + 2 * P(x + y + 1, -1) + P(x + y + 2, -1) + 2) >> 2;
                    break;
                case 4:
                    v = x > y   ? (P(x - y - 2, -1) + 2 * P(x - y - 1, -1) + P(x - y, -1) + 2) >> 2
                        : x < y ? (P(-1, y - x - 2) + 2 * P(-1, y - x - 1) + P(-1, y - x) + 2) >> 2
                                : (P(0, -1) + 2 * P(-1, -1) + P(-1, 0) + 2) >> 2;
                    break;
                case 5: {
                    // As in the 4x4 case, but z below -1 now occurs for x up to 3, so the left
                    // index must subtract 2 * x. For (1, 5), z = -3 and the samples are p[-1, 2],
                    // p[-1, 1] and p[-1, 0].
                    const int z = 2 * x - y, k = x - (y >> 1);
                    v = z >= 0 && !(z & 1) ? (P(k - 1, -1) + P(k, -1) + 1) >> 1
                        : z >= 0           ? (P(k - 2, -1) + 2 * P(k - 1, -1) + P(k, -1) + 2) >> 2
                        : z == -1          ? (P(-1, 0) + 2 * P(-1, -1) + P(0, -1) + 2) >> 2
                                : (P(-1, y - 2 * x - 1) + 2 * P(-1, y - 2 * x - 2) + P(-1, y - 2 * x - 3) + 2) >> 2;
                    break;
                }
                case 6: {
                    const int z = 2 * y - x, k = y - (x >> 1);
                    v = z >= 0 && !(z & 1) ? (P(-1, k - 1) + P(-1, k) + 1) >> 1
                        : z >= 0           ? (P(-1, k - 2) + 2 * P(-1, k - 1) + P(-1, k) + 2) >> 2
                        : z == -1          ? (P(-1, 0) + 2 * P(-1, -1) + P(0, -1) + 2) >> 2
                                : (P(x - 2 * y - 1, -1) + 2 * P(x - 2 * y - 2, -1) + P(x - 2 * y - 3, -1) + 2) >> 2;
                    break;
                }
                case 7: {
                    const int k = x + (y >> 1);
                    v = (y & 1) == 0 ? (P(k, -1) + P(k + 1, -1) + 1) >> 1
                                     : (P(k, -1) + 2 * P(k + 1, -1) + P(k + 2, -1) + 2) >> 2;
                    break;
                }
                // The 4x4 limit of 5 becomes 13 here, where the left column has eight samples.
                default: {
                    const int z = x + 2 * y, k = y + (x >> 1);
                    v = z > 13    ? P(-1, 7)
                        : z == 13 ? (P(-1, 6) + 3 * P(-1, 7) + 2) >> 2
                        : z & 1   ? (P(-1, k) + 2 * P(-1, k + 1) + P(-1, k + 2) + 2) >> 2
                                  : (P(-1, k) + P(-1, k + 1) + 1) >> 1;
                    break;
                }
                }
                pred[y][x] = v;
            }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                dst[y * stride + x] = Clip1(pred[y][x] + (res ? res[8 * y + x] : 0));
    }

    // Clause 8.3.3.
    static void Luma16x16(int mode, uint8_t mbByte, uint8_t* dst, ptrdiff_t stride, const int16_t* res)
    {
        const bool left = !(mbByte & 0x10), up = !(mbByte & 0x20);
        // Reads the plane directly. This holds up because only row -1 and column -1 are asked for,
        // and the block's own writes never touch them.
        auto P = [&](int x, int y) -> int { return dst[y * stride + x]; };
        int pred[16][16];
        int st = 0, sl = 0, h = 0, v = 0;
        for (int i = 0; i < 16; ++i) {
            st += P(i, -1);
            sl += P(-1, i);
        }
        // Gradients for the plane mode, computed whatever the mode. At i = 7 the index 6 - i is
        // -1, so the last pair uses the corner.
        for (int i = 0; i < 8; ++i) {
            h += (i + 1) * (P(8 + i, -1) - P(6 - i, -1));
            v += (i + 1) * (P(-1, 8 + i) - P(-1, 6 - i));
        }
        // The slopes b and c are in 1/32 sample steps. An upper row rising by 2 per sample gives h
        // = 4 * 204 = 816 and b = (4080 + 32) >> 6 = 64, which is 2 after the shift by 5.
        const int a = 16 * (P(-1, 15) + P(15, -1)), b = (5 * h + 32) >> 6, c = (5 * v + 32) >> 6;
        // Plane values are clipped before the residual is added, as well as after: a raw 270 with
        // residual -20 gives 235, not 250.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pred[y][x] = mode == 0   ? P(x, -1)
                             : mode == 1 ? P(-1, y)
                             : mode == 2 ? (left && up ? (st + sl + 16) >> 5
                                            : left     ? (sl + 8) >> 4
                                            : up       ? (st + 8) >> 4
                                                       : 128)
                                         : Clip1((a + b * (x - 7) + c * (y - 7) + 16) >> 5);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                dst[y * stride + x] = Clip1(pred[y][x] + (res ? res[LumaResidualIndex(x, y)] : 0));
    }

    // Clause 8.3.4 for 4:2:0; modes above 3 are DC.
    static void Chroma(uint8_t mbByte, uint8_t* dst, ptrdiff_t stride, const int16_t* res)
    {
        const bool left = !(mbByte & 0x10), up = !(mbByte & 0x20);
        // The numbering differs from Luma16x16: here 0 is DC, 1 horizontal, 2 vertical and 3
        // plane.
        const int mode = (mbByte & 15) > 3 ? 0 : mbByte & 15;
        auto P = [&](int x, int y) -> int { return dst[y * stride + x]; };
        int pred[8][8];
        int h = 0, v = 0;
        for (int i = 0; i < 4; ++i) {
            h += (i + 1) * (P(4 + i, -1) - P(2 - i, -1));
            v += (i + 1) * (P(-1, 4 + i) - P(-1, 2 - i));
        }
        // The factor 34 does for four pairs what 5 does for eight: a rise of 2 per sample gives h
        // = 120 and again b = 64.
        const int a = 16 * (P(-1, 7) + P(7, -1)), b = (34 * h + 32) >> 6, c = (34 * v + 32) >> 6;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                if (mode == 0) {
                    // DC is taken separately for each 4x4 quarter. Sample (5, 2) has xo = 4 and yo
                    // = 0, so it uses upper samples 4 to 7, or left samples 0 to 3 if the upper
                    // row is missing.
                    const int xo = x & 4, yo = y & 4;
                    int st = 0, sl = 0;
                    for (int i = 0; i < 4; ++i) {
                        st += P(xo + i, -1);
                        sl += P(-1, yo + i);
                    }
                    int value = 128;
                    if (xo == yo)  // the corner quarters use both sides when they can
                        value = left && up ? (st + sl + 4) >> 3 : left ? (sl + 2) >> 2 : up ? (st + 2) >> 2 : 128;
                    else if (xo > 0)  // upper right: the upper samples first
                        value = up ? (st + 2) >> 2 : left ? (sl + 2) >> 2 : 128;
                    else  // lower left: the left samples first
                        value = left ? (sl + 2) >> 2 : up ? (st + 2) >> 2 : 128;
                    pred[y][x] = value;
                } else {
                    pred[y][x] = mode == 1   ? P(-1, y)
                                 : mode == 2 ? P(x, -1)
                                             : Clip1((a + b * (x - 3) + c * (y - 3) + 16) >> 5);
                }
            }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                dst[y * stride + x] = Clip1(pred[y][x] + (res ? res[8 * y + x] : 0));
    }
};
