#pragma once

#include "portable-core/decoderkernels/h264common/H2LevelScale4x4.h"
#include "portable-core/decoderkernels/h264common/H2LevelScale8x8.h"
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"

// LevelScale4x4 and LevelScale8x8 (clause 8.5.9: weightScale x normAdjust)
// of the scaling lists in force, in the kernels' layouts. The lists map to
// positions through the zig-zag scan, in field pictures as well.
class CH2HostLevelScaleTables {
public:
    static void Build(const CH2HostScalingMatrices::Active& lists, H2LevelScale4x4& scale4x4,
                      H2LevelScale8x8& scale8x8);

    static int NormAdjust4x4(int m, int row, int column);
    static int NormAdjust8x8(int m, int row, int column);
};
