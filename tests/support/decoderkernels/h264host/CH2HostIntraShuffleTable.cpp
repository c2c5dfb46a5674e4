#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"

#include <cstring>
#include <stdexcept>

namespace {

using Tap = CH2HostIntraShuffleTable::Tap;
using Taps = CH2HostIntraShuffleTable::Taps;

Tap Top(int x) { return {x, -1}; }    // p[x, -1]
Tap Left(int y) { return {-1, y}; }   // p[-1, y]
Taps Three(Tap a, Tap b, Tap c) { return {a, b, c}; }
Taps Two(Tap a, Tap b) { return {a, b, a}; }
Taps OneThree(Tap a, Tap b) { return {a, b, b}; }
Taps Copy(Tap a) { return {a, a, a}; }

// The directional equations shared by both block sizes; n is 4 or 8. They
// differ only where the last column or row ends the reference line.
Taps Directional(int mode, int x, int y, int n)
{
    switch (mode) {
    case 3:  // Diagonal_Down_Left
        if (x == n - 1 && y == n - 1)
            return OneThree(Top(2 * n - 2), Top(2 * n - 1));
        return Three(Top(x + y), Top(x + y + 1), Top(x + y + 2));
    case 4:  // Diagonal_Down_Right
        if (x > y)
            return Three(Top(x - y - 2), Top(x - y - 1), Top(x - y));
        if (x < y)
            return Three(Left(y - x - 2), Left(y - x - 1), Left(y - x));
        return Three(Top(0), Left(-1), Left(0));
    case 5: {  // Vertical_Right
        const int z = 2 * x - y;
        if (z >= 0 && (z & 1) == 0)
            return Two(Top(x - (y >> 1) - 1), Top(x - (y >> 1)));
        if (z > 0)
            return Three(Top(x - (y >> 1) - 2), Top(x - (y >> 1) - 1), Top(x - (y >> 1)));
        if (z == -1)
            return Three(Left(0), Left(-1), Top(0));
        return Three(Left(y - 2 * x - 1), Left(y - 2 * x - 2), Left(y - 2 * x - 3));
    }
    case 6: {  // Horizontal_Down
        const int z = 2 * y - x;
        if (z >= 0 && (z & 1) == 0)
            return Two(Left(y - (x >> 1) - 1), Left(y - (x >> 1)));
        if (z > 0)
            return Three(Left(y - (x >> 1) - 2), Left(y - (x >> 1) - 1), Left(y - (x >> 1)));
        if (z == -1)
            return Three(Left(0), Left(-1), Top(0));
        return Three(Top(x - 2 * y - 1), Top(x - 2 * y - 2), Top(x - 2 * y - 3));
    }
    case 7:  // Vertical_Left
        if ((y & 1) == 0)
            return Two(Top(x + (y >> 1)), Top(x + (y >> 1) + 1));
        return Three(Top(x + (y >> 1)), Top(x + (y >> 1) + 1), Top(x + (y >> 1) + 2));
    case 8: {  // Horizontal_Up
        const int z = x + 2 * y;
        const int last = 2 * n - 3;  // 5 for 4x4, 13 for 8x8
        if (z < last && (z & 1) == 0)
            return Two(Left(y + (x >> 1)), Left(y + (x >> 1) + 1));
        if (z < last)
            return Three(Left(y + (x >> 1)), Left(y + (x >> 1) + 1), Left(y + (x >> 1) + 2));
        if (z == last)
            return OneThree(Left(n - 2), Left(n - 1));
        return Copy(Left(n - 1));
    }
    default:
        throw std::out_of_range("directional intra modes are 3 to 8");
    }
}

// p[x,-1] and p[-1,y] to the index of the 4x4 reference vector R4:
// p[-1,3..0] at 0..3, p[-1,-1] at 4, p[0..7,-1] at 5..12.
uint8_t Index4x4(Tap t)
{
    return uint8_t(t.x < 0 ? 3 - t.y : 5 + t.x);
}

// The 8x8 reference vectors: S1 holds p'[-1,7..0] at 3..10, p'[-1,-1] at
// 11, p'[0..3,-1] at 12..15; S2 holds p'[4..15,-1] at 0..11. The byte of
// the vector that does not hold the sample selects 0.
uint8_t IndexS1(Tap t)
{
    if (t.x < 0)
        return uint8_t(10 - t.y);  // y = -1 gives 11
    return t.x <= 3 ? uint8_t(12 + t.x) : kH2ShuffleZero;
}

uint8_t IndexS2(Tap t) { return t.x >= 4 ? uint8_t(t.x - 4) : kH2ShuffleZero; }

}  // namespace

CH2HostIntraShuffleTable::Taps CH2HostIntraShuffleTable::Intra4x4Taps(int mode, int x, int y)
{
    return Directional(mode, x, y, 4);
}

CH2HostIntraShuffleTable::Taps CH2HostIntraShuffleTable::Intra8x8Taps(int mode, int x, int y)
{
    return Directional(mode, x, y, 8);
}

void CH2HostIntraShuffleTable::Fill(H2IntraShuffleTable& table)
{
    std::memset(table.mMasks, kH2ShuffleZero, sizeof table.mMasks);
    for (int mode = 3; mode <= 8; ++mode) {
        uint8_t* masks = table.mMasks[2 + 3 * (mode - 3)];
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const Taps taps = Intra4x4Taps(mode, x, y);
                masks[4 * y + x] = Index4x4(taps.a);
                masks[16 + 4 * y + x] = Index4x4(taps.b);
                masks[32 + 4 * y + x] = Index4x4(taps.c);
            }
        for (int group = 0; group < 4; ++group) {
            uint8_t* g = table.mMasks[20 + 24 * (mode - 3) + 6 * group];
            for (int k = 0; k < 16; ++k) {
                const Taps taps = Intra8x8Taps(mode, k & 7, 2 * group + (k >> 3));
                const Tap tap[3] = {taps.a, taps.b, taps.c};
                for (int i = 0; i < 3; ++i) {
                    g[16 * i + k] = IndexS1(tap[i]);
                    g[16 * (3 + i) + k] = IndexS2(tap[i]);
                }
            }
        }
    }
}
