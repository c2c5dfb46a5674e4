#pragma once

#include "H2LowpassTestPlane.h"

// The fractional sample equations of the standard (luma quarter samples,
// chroma eighth samples), evaluated on a plane with Clip3 coordinate
// clamping. The centre sample is formed vertical-first, as the standard
// writes it.
inline int H2OracleClip1(int x)
{
    return x < 0 ? 0 : (x > 255 ? 255 : x);
}

inline int H2OracleTap6(int a, int b, int c, int d, int e, int f)
{
    return a - 5 * b + 20 * c + 20 * d - 5 * e + f;
}

// The horizontal and vertical first-pass sums around G at (x, y).
inline int H2OracleB1(const H2LowpassTestPlane& p, int x, int y)
{
    return H2OracleTap6(p.Clamped(x - 2, y), p.Clamped(x - 1, y), p.Clamped(x, y), p.Clamped(x + 1, y),
                        p.Clamped(x + 2, y), p.Clamped(x + 3, y));
}

inline int H2OracleH1(const H2LowpassTestPlane& p, int x, int y)
{
    return H2OracleTap6(p.Clamped(x, y - 2), p.Clamped(x, y - 1), p.Clamped(x, y), p.Clamped(x, y + 1),
                        p.Clamped(x, y + 2), p.Clamped(x, y + 3));
}

inline int H2OracleLuma(const H2LowpassTestPlane& p, int x, int y, int xFrac, int yFrac)
{
    const int G = p.Clamped(x, y);
    const int H = p.Clamped(x + 1, y);
    const int M = p.Clamped(x, y + 1);
    const int b = H2OracleClip1((H2OracleB1(p, x, y) + 16) >> 5);
    const int h = H2OracleClip1((H2OracleH1(p, x, y) + 16) >> 5);
    const int s = H2OracleClip1((H2OracleB1(p, x, y + 1) + 16) >> 5);
    const int m = H2OracleClip1((H2OracleH1(p, x + 1, y) + 16) >> 5);
    const int j1 = H2OracleTap6(H2OracleH1(p, x - 2, y), H2OracleH1(p, x - 1, y), H2OracleH1(p, x, y),
                                H2OracleH1(p, x + 1, y), H2OracleH1(p, x + 2, y), H2OracleH1(p, x + 3, y));
    const int j = H2OracleClip1((j1 + 512) >> 10);
    auto avg = [](int u, int w) { return (u + w + 1) >> 1; };
    const int table[4][4] = {
        {G, avg(G, b), b, avg(H, b)},
        {avg(G, h), avg(b, h), avg(b, j), avg(b, m)},
        {h, avg(h, j), j, avg(j, m)},
        {avg(M, h), avg(h, s), avg(j, s), avg(m, s)},
    };
    return table[yFrac][xFrac];
}

inline int H2OracleChroma(const H2LowpassTestPlane& p, int x, int y, int xFrac, int yFrac)
{
    return ((8 - xFrac) * (8 - yFrac) * p.Clamped(x, y) + xFrac * (8 - yFrac) * p.Clamped(x + 1, y) +
            (8 - xFrac) * yFrac * p.Clamped(x, y + 1) + xFrac * yFrac * p.Clamped(x + 1, y + 1) + 32) >>
           6;
}
