#pragma once

#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"

// Builds the byte-selection masks of the directional Intra_4x4 and Intra_8x8
// modes (3..8) from the prediction equations of clauses 8.3.1.2.4 to 8.3.1.2.9
// and 8.3.2.2.5 to 8.3.2.2.10: a three-tap term (a + 2b + c + 2) >> 2 as
// A = a, B = b, C = c; a two-tap term (a + b + 1) >> 1 as A = a, B = b, C = a;
// (a + 3b + 2) >> 2 as A = a, B = b, C = b; a copy of a as A = B = C = a.
class CH2HostIntraShuffleTable {
public:
    static void Fill(H2IntraShuffleTable& table);

    // The three reference samples (A, B, C) of a predicted sample, as
    // positions (x, y) of the reference line, y = -1 for the row above and
    // x = -1 for the column on the left.
    struct Tap {
        int x;
        int y;
    };
    struct Taps {
        Tap a, b, c;
    };
    static Taps Intra4x4Taps(int mode, int x, int y);
    static Taps Intra8x8Taps(int mode, int x, int y);
};
